// The driver: the command line, the files of each module of the run (the
// source, the interface file, the readable layouts), the messages on the
// standard error and the exit status.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extractor/html_pages.h"
#include "extractor/tarnel.h"
#include "parms/parms.h"
#include "platform/dos.h"
#include "runtime/runtime.h"
#include "scanner/scanx.h"

namespace Tarnel {

namespace {

// Exit codes besides 0 and the halts.
constexpr int kFileFailed = 1;   // the source could not be read, or the interface file
                                 // could not be created or written
constexpr int kNameRefused = 2;  // the argument gives no usable pair of names

Parms::ParamText sourceName{};
Parms::ParamText interfaceName{};

#ifndef TARNEL_VERSION
#define TARNEL_VERSION "unknown"
#endif

// A name for a message: long ones are shortened to their ends.
std::string Shown(std::string_view name) {
  constexpr std::size_t kMax = 120;
  if (name.size() <= kMax) return std::string(name);
  return std::string(name.substr(0, kMax / 2)) + "..." +
         std::string(name.substr(name.size() - kMax / 2));
}

// dest := a followed by b and a NUL; false when they do not fit.
bool Put(std::span<char> dest, std::string_view a, std::string_view b) {
  if (a.size() + b.size() + 1 > dest.size()) return false;
  std::memcpy(dest.data(), a.data(), a.size());
  std::memcpy(dest.data() + a.size(), b.data(), b.size());
  dest[a.size() + b.size()] = '\0';
  return true;
}

bool EqualIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The system's reason why name cannot be created.
std::string CreateError(const char* name) {
  int error = 0;
  int handle = Dos::CreateFile(name, &error);
  if (handle != 0) {
    Dos::CloseFile(handle);
    return "unknown error";
  }
  return Dos::ErrorText(error);
}

// The system's reason why name cannot be opened for reading.
std::string OpenError(const char* name) {
  int error = 0;
  int handle = Dos::OpenFile(name, Dos::kRead, &error);
  if (handle != 0) {
    Dos::CloseFile(handle);
    return "unknown error";
  }
  return Dos::ErrorText(error);
}

// One line "tarnel: message" on the standard error; the run goes on.
void Tell(std::string_view message) {
  std::string text{Runtime::ProgramName()};
  text += ": ";
  text += message;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// "NAME:LINE: " for a message about the source.
std::string At(std::int32_t line) {
  return Shown(sourceName.data()) + ":" + std::to_string(line) + ": ";
}

// One module read in the classic way: its halts and failures end the run
// as they always did, the halt report on the standard output.
bool single = true;

// A module's run that ended early, after its message; the run goes on with
// the next module.
struct ModuleEnded {
  int status;
};

// The syntax report, told once on the standard error besides the file.
bool reportTold = false;

void TellReport() {
  if (!errorSeen || reportTold) return;
  reportTold = true;
  Tell(At(reportLine) + "invalid syntax at " + reportSymbol.data() + " (" +
       reportLabel.data() + "); the interface file holds the report");
}

// The scanner's errors end the run with the halt 901, as its own handler
// does, after a line that names the source, the line and the error.
[[noreturn]] void HaltOnLexicalError(Scan::LexError error) {
  TellReport();
  std::array<char, 120> message{};
  ScanX::ErrorText(error, message);
  std::string text = message.data();
  switch (error) {
    case Scan::LexError::cannotOpen:
      Tell(Shown(sourceName.data()) + ": " + text + ": " + OpenError(sourceName.data()));
      break;
    case Scan::LexError::commentNotClosed:
      Tell(At(Scan::commentLine) + text);
      break;
    default:
      Tell(At(Scan::line) + text);
      break;
  }
  if (single) Runtime::Halt(901, "Scan");
  throw ModuleEnded{901 & 0xFF};
}

constexpr std::string_view kHelp =
    "Usage: tarnel [OPTION]... FILE...\n"
    "Write the public interface of each Oberon module FILE as a DEFINITION\n"
    "text into a new file: FILE's name with its extension replaced by .DFN.\n"
    "A FILE without an extension is read as FILE.MOD.\n"
    "\n"
    "  -o, --output-dir=DIR  write the interface files into DIR\n"
    "  -c, --stdout          write the interfaces to the standard output\n"
    "      --doc             write the interface for reading, with its doc\n"
    "                        comments, into NAME.def\n"
    "      --html=DIR        write a page for each module and an index into DIR\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "A syntax error is reported into the interface file (exit status 0).\n"
    "A source whose name begins with - is given as ./-x.Mod or after --.\n"
    "See tarnel(1).\n";

// What the command line asks for.
struct Options {
  bool help = false;
  bool version = false;
  bool toStdout = false;
  bool doc = false;
  std::string outputDir;
  std::string htmlDir;
  bool html = false;
  std::vector<std::string> files;
};

// A wrong command line: the message, the hint and the exit status 2.
[[noreturn]] void Usage(std::string_view message) {
  std::string text{Runtime::ProgramName()};
  text += ": ";
  text += message;
  text += "\nTry '";
  text += Runtime::ProgramName();
  text += " --help' for more information.\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  Runtime::Exit(kNameRefused);
}

// The command line by the GNU conventions: short options alone or joined
// (-co DIR, -oDIR), long ones with "=" or the next argument, in full or cut
// to a prefix that names one, anywhere before "--"; "-" alone and
// everything after "--" are files.
Options ReadOptions() {
  struct Long {
    std::string_view name;
    bool argument;
  };
  static constexpr Long kLong[] = {{"output-dir", true}, {"stdout", false},
                                   {"doc", false},       {"html", true},
                                   {"help", false},      {"version", false}};
  Options o;
  std::int16_t n = 0;
  Parms::Count(n);
  std::vector<std::string> args;
  for (std::int16_t i = 1; i <= n; ++i) {
    Parms::ParamText text{};
    Parms::Get(i, text);
    args.emplace_back(text.data());
  }
  auto take = [&o](std::string_view name, const std::string& value) {
    if (name == "output-dir") {
      o.outputDir = value;
    } else if (name == "html") {
      o.html = true;
      o.htmlDir = value;
    } else if (name == "stdout") {
      o.toStdout = true;
    } else if (name == "doc") {
      o.doc = true;
    } else if (name == "help") {
      o.help = true;
    } else if (name == "version") {
      o.version = true;
    }
  };
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a == "-" || a[0] != '-') {
      o.files.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a.starts_with("--")) {
      std::string_view body = std::string_view(a).substr(2);
      std::size_t eq = body.find('=');
      std::string_view key = body.substr(0, eq);
      const Long* found = nullptr;
      std::string candidates;
      int matches = 0;
      for (const Long& l : kLong) {
        if (l.name == key) {
          found = &l;
          matches = 1;
          break;
        }
        if (l.name.starts_with(key)) {
          found = &l;
          ++matches;
          candidates += " '--" + std::string(l.name) + "'";
        }
      }
      if (matches == 0) Usage("unrecognized option '" + a + "'");
      if (matches > 1) {
        Usage("option '--" + std::string(key) +
              "' is ambiguous; possibilities:" + candidates);
      }
      std::string value;
      if (found->argument) {
        if (eq != std::string_view::npos) {
          value = body.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          Usage("option '--" + std::string(found->name) + "' requires an argument");
        }
      } else if (eq != std::string_view::npos) {
        Usage("option '--" + std::string(found->name) + "' doesn't allow an argument");
      }
      take(found->name, value);
    } else {
      for (std::size_t j = 1; j < a.size(); ++j) {
        char c = a[j];
        if (c == 'c') {
          o.toStdout = true;
        } else if (c == 'o') {
          if (j + 1 < a.size()) {
            o.outputDir = a.substr(j + 1);
          } else if (i + 1 < args.size()) {
            o.outputDir = args[++i];
          } else {
            Usage("option requires an argument -- 'o'");
          }
          break;
        } else {
          Usage(std::string("invalid option -- '") + c + "'");
        }
      }
    }
  }
  if (o.html && o.toStdout)
    Usage("--html writes files, --stdout writes none: choose one");
  if (o.html && o.htmlDir.empty()) Usage("option '--html' requires a folder");
  return o;
}

// --help and --version: answered on the standard output; the run ends there.
bool Answered(const Options& o) {
  if (o.help) {
    Parms::AnswerHelp(kHelp);
  } else if (o.version) {
    Parms::AnswerVersion("tarnel", TARNEL_VERSION);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool BuildNames(std::string_view argument, std::span<char> source,
                std::span<char> interface) {
  std::size_t base = argument.rfind('/');
  base = base == std::string_view::npos ? 0 : base + 1;
  std::size_t dot = argument.find('.', base);
  if (dot == std::string_view::npos) {
    return Put(source, argument, ".MOD") && Put(interface, argument, ".DFN");
  }
  return Put(source, argument, "") && Put(interface, argument.substr(0, dot + 1), "DFN");
}

// --- one module of a run ------------------------------------------------------

namespace {

Options options;

[[noreturn]] void FailModule(const std::string& message, int status) {
  if (single) Runtime::Fail(message, status);
  Tell(message);
  throw ModuleEnded{status};
}

// The interface names given to earlier modules of the run.
std::vector<std::string> written;

// The interface file's name for a source: beside it, or in the output
// folder; NAME.def for the readable layout.
std::string InterfaceFor(std::string name) {
  if (options.doc) {
    std::size_t dot = name.rfind('.');
    std::size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
      name = name.substr(0, dot) + ".def";
    }
  }
  if (!options.outputDir.empty()) {
    std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string dir = options.outputDir;
    if (!dir.ends_with('/')) dir += '/';
    name = dir + base;
  }
  return name;
}

// Opens the source named by arg, reads its first symbol and opens the
// interface's output: a new file, the standard output, or memory for the
// readable layouts. A name that cannot be used, or an interface file that
// would be the source itself or cannot be created, ends the module's run.
void OpenFiles(std::string_view arg, std::string& memory) {
  if (!BuildNames(arg, sourceName, interfaceName)) {
    FailModule("the name " + Shown(arg) + " is too long with its extension",
               kNameRefused);
  }
  std::string target = InterfaceFor(interfaceName.data());
  const bool toFile = !options.toStdout && !options.html;
  if (toFile && !Put(interfaceName, target, "")) {
    FailModule("the name " + Shown(target) + " is too long", kNameRefused);
  }
  Scan::OpenSource(sourceName.data());
  // Creating the interface file empties it: it must not be the source.
  // The file opened may be another name's (a link), so the open file
  // itself is compared. When no file had the exact name, the one entry
  // that matches regardless of case was opened (the exact name then
  // denotes no file, or another one): the interface name, if it differs
  // from the source name in case alone, may then be that very entry on a
  // file system that ignores case, so it is refused too.
  if (toFile) {
    std::int16_t handle = Scan::SourceHandle();
    bool caseBlind = Dos::OpenedByOtherName();
    if (Dos::SameFile(handle, interfaceName.data()) ||
        (caseBlind && EqualIgnoringCase(sourceName.data(), interfaceName.data()))) {
      Scan::CloseSource();
      FailModule("the interface file " + Shown(interfaceName.data()) +
                     " would be the source " + Shown(sourceName.data()) +
                     " itself; nothing written",
                 kNameRefused);
    }
    if (std::find(written.begin(), written.end(), target) != written.end()) {
      Scan::CloseSource();
      FailModule("the interface file " + Shown(target) +
                     " was written for another source of this run; nothing written",
                 kNameRefused);
    }
  }
  Scan::NextSymbol();
  if (options.doc || options.html) {
    LIO::CreateInMemory(memory, interfaceFile);
  } else if (options.toStdout) {
    LIO::WriteToHandle(Dos::DuplicateHandle(1), interfaceFile);
    LIO::WriteInBlocks(interfaceFile);
  } else {
    std::int16_t res = 0;
    LIO::Create(interfaceName.data(), interfaceFile, res);
    if (res != 0) {
      Scan::CloseSource();
      LIO::Abandon(interfaceFile);
      FailModule("cannot create " + Shown(interfaceName.data()) + ": " +
                     CreateError(interfaceName.data()),
                 kFileFailed);
    }
    // A run of one module writes line by line, so that a halt, which ends
    // the program at once, leaves the lines completed in the file; a run
    // of many writes whole blocks and keeps those lines when it abandons
    // a module.
    if (!single) LIO::WriteInBlocks(interfaceFile);
    written.push_back(target);
  }
}

// Writes text whole into a new file named name, or onto the standard
// output; "" or the reason it failed.
std::string WriteWhole(const std::string& name, std::string_view text) {
  int error = 0;
  int handle =
      name.empty() ? Dos::DuplicateHandle(1) : Dos::CreateFile(name.c_str(), &error);
  if (handle == 0) return Dos::ErrorText(error);
  long n = text.empty() ? 0 : Dos::WriteFile(handle, text.data(), text.size());
  int closed = Dos::CloseFile(handle);
  if (n < 0) return Dos::ErrorText(static_cast<int>(-n));
  if (closed < 0) return Dos::ErrorText(-closed);
  return {};
}

// Reads the module named by arg and writes its interface; its exit status.
int OneModule(std::string_view arg) {
  std::string memory;
  Reset();
  Scan::Reset();
  anchors.clear();
  moduleDoc = {};
  reportStart = reportEnd = 0;
  try {
    OpenFiles(arg, memory);
    bool heading = ReadModule();
    std::int16_t res = LIO::Close(interfaceFile);
    std::int16_t read = Scan::CloseSource();
    if (read != 0) {
      FailModule("cannot read " + Shown(sourceName.data()) + ": " +
                     Dos::ErrorText(-read) + "; the interface file is incomplete",
                 kFileFailed);
    }
    TellReport();
    if (!heading) {
      Tell(Shown(sourceName.data()) + ": warning: no MODULE heading; the interface " +
           (options.html ? "is not written" : "file is empty"));
    }
    if (res != 0) {
      FailModule("cannot write " + Shown(interfaceName.data()) + ": " +
                     Dos::ErrorText(-res) + "; the interface file is incomplete",
                 kFileFailed);
    }
    if (options.doc || options.html) {
      Interface::Module m =
          Interface::Read(memory, anchors, moduleDoc, reportStart, reportEnd);
      if (options.html) {
        if (heading) Html::AddPage(m);  // laid out now, written at the end
      } else {
        std::string name = options.toStdout ? "" : InterfaceFor(interfaceName.data());
        std::string failed = WriteWhole(name, Interface::DocText(m));
        if (!failed.empty()) {
          FailModule("cannot write " + Shown(name) + ": " + failed, kFileFailed);
        }
        if (!name.empty()) written.push_back(name);
      }
    }
    return 0;
  } catch (const ModuleEnded& ended) {
    LIO::Abandon(interfaceFile);
    Scan::CloseSource();
    return ended.status;
  }
}

}  // namespace

int Run() {
  options = ReadOptions();
  if (Answered(options)) return 0;
  if (options.files.empty()) {
    std::string usage = "usage: " + std::string{Runtime::ProgramName()} + " FILE\n";
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    Runtime::Halt(100, "Tarnel");
  }
  single =
      options.files.size() == 1 && !options.toStdout && !options.doc && !options.html;
  docs = options.doc || options.html;
  Scan::errorHandler = HaltOnLexicalError;
  for (const std::string& dir : {options.outputDir, options.htmlDir}) {
    if (!dir.empty() && !Dos::MakeFolder(dir.c_str())) {
      Runtime::Fail("cannot make the folder " + Shown(dir), kFileFailed);
    }
  }
  int worst = 0;
  for (const std::string& file : options.files) worst = std::max(worst, OneModule(file));
  if (options.html) {
    std::string failed = Html::WritePages(options.htmlDir);
    if (!failed.empty()) {
      Tell(failed);
      worst = std::max(worst, kFileFailed);
    }
  }
  return worst;
}

void Reset() {
  interfaceFile = nullptr;
  reportTold = false;
  StartReading();
}

}  // namespace Tarnel
