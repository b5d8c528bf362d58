// The scanner and the whole reader on arbitrary source bytes, as tarnel
// runs them: the source read from a file, the interface written to one.
// Lexical errors, which end the run through the halt in the program, come
// back here as an exception; any other way out (a sanitizer report, an
// abort, a hang) is a fault. Each input starts from the state of start-up:
// the scanner's name store, the reader's globals and the heap are reset.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "extractor/tarnel.h"
#include "lio/lio.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"

namespace {

struct LexicalError {
  Scan::LexError error;
};

void Throw(Scan::LexError n) {
  throw LexicalError{n};
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The source and the interface, written anew for every input: in memory
// where the system has a RAM disk.
const std::string kBase =
    std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/tarnel_fuzz_" +
    std::to_string(getpid());
const std::string kSource = kBase + ".Mod";
const std::string kInterface = kBase + ".DFN";

void RemoveFiles() {
  std::remove(kSource.c_str());
  std::remove(kInterface.c_str());
}

std::string ReadAll(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  Check(f != nullptr);
  std::array<char, 65536> buf;
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) text.append(buf.data(), n);
  std::fclose(f);
  return text;
}

// The names built from the input's first line taken as the argument.
void CheckNames(std::string_view bytes) {
  std::string_view argument = bytes.substr(0, std::min<std::size_t>(bytes.size(), 200));
  argument = argument.substr(0, argument.find_first_of(std::string_view("\0\n", 2)));
  Parms::ParamText source{}, interface {};
  if (!Tarnel::BuildNames(argument, source, interface)) return;
  std::string_view s(source.data(), strnlen(source.data(), source.size()));
  std::string_view i(interface.data(), strnlen(interface.data(), interface.size()));
  Check(s.size() < source.size() && i.size() < interface.size());
  Check(s.starts_with(argument) && i.ends_with("DFN"));
  Check((std::string(argument) + ".").starts_with(i.substr(0, i.size() - 3)));
}

// What a finished interface file of source must look like: lines ended by
// CR LF and nothing else; empty when the source has no MODULE, or a
// heading with the module's name, at most one report on a line of the
// source, and (unless a lexical error cut the run short) the closing line.
void CheckInterface(const std::string& text, bool cut, std::string_view source) {
  Check(text.find('\0') == std::string::npos);
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r') Check(k + 1 < text.size() && text[k + 1] == '\n');
    if (text[k] == '\n') Check(k > 0 && text[k - 1] == '\r');
  }
  if (text.empty()) return;
  Check(source.find("MODULE") != std::string_view::npos);
  Check(text.ends_with("\r\n"));
  constexpr std::string_view kHeading = "DEFINITION ";
  Check(text.starts_with(kHeading));
  std::size_t nameEnd = text.find(" ;  (* ", kHeading.size());
  Check(nameEnd != std::string::npos);
  std::string name = text.substr(kHeading.size(), nameEnd - kHeading.size());
  // Each part of the name (OOC joins parts by ":") is a letter followed by
  // letters, digits and "_", and stands in the source.
  for (std::size_t from = 0;;) {
    std::size_t to = std::min(name.find(':', from), name.size());
    std::string part = name.substr(from, to - from);
    Check(!part.empty() && part.size() <= 254);
    Check(std::isalpha(static_cast<unsigned char>(part[0])) != 0);
    for (char c : part)
      Check(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
    Check(source.find(part) != std::string_view::npos);
    if (to == name.size()) break;
    from = to + 1;
  }
  // Every line end of the source is one of CR LF, CR or LF.
  std::size_t lines = 1;
  for (std::size_t k = 0; k < source.size(); ++k) {
    if (source[k] == '\n' ||
        (source[k] == '\r' && (k + 1 == source.size() || source[k + 1] != '\n')))
      ++lines;
  }
  // The report's banner stands on a line of its own (after the
  // indentation); a constant's value copied from the source may hold the
  // same words, but never a line end.
  constexpr std::string_view kBanner =
      "**** Invalid syntax in source file: compile it first ****";
  int reports = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    std::string_view line(text.data() + at, end - at);
    std::size_t blanks = line.find_first_not_of(' ');
    if (blanks != std::string_view::npos && line.substr(blanks) == kBanner) {
      ++reports;
      constexpr std::string_view kLine = ">> Line:   ";
      std::size_t next = text.find(kLine, end);
      Check(next == end + 2 + blanks);
      long number = std::strtol(text.c_str() + next + kLine.size(), nullptr, 10);
      // The end of the file counts one line more each time it is read again
      // by a character step, a few times at most.
      Check(number >= 1 && static_cast<std::size_t>(number) <= lines + 4);
    }
    at = end + 2;
  }
  Check(reports <= 1);
  if (!cut) Check(text.ends_with("\r\nEND " + name + ".\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    LIO::Init();
    Scan::Init();
    ScanX::Init();
    std::atexit(RemoveFiles);
    return true;
  }();
  static const Runtime::HeapMark start = Runtime::Mark();
  (void)started;
  Scan::Reset();
  Runtime::Release(start);
  Scan::errorHandler = Throw;
  Tarnel::Reset();
  // The readable layout's notes are kept as for --doc, and the interface
  // read back from the text.
  Tarnel::docs = true;
  Tarnel::anchors.clear();
  Tarnel::moduleDoc = {};
  Tarnel::reportStart = Tarnel::reportEnd = 0;

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckNames(bytes);
  std::remove(kInterface.c_str());
  FILE* f = std::fopen(kSource.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  bool cut = false;
  try {
    Scan::OpenSource(kSource.c_str());
    Scan::NextSymbol();
    std::int16_t res = 1;
    LIO::Create(kInterface.c_str(), Tarnel::interfaceFile, res);
    Check(res == 0);
    Tarnel::ReadModule();
  } catch (const LexicalError& e) {
    Check(e.error != Scan::LexError::cannotOpen);
    cut = true;
  }
  Check(Tarnel::Nesting::Depth() == 0);
  Check(cut || Tarnel::level == 0);
  bool created = Tarnel::interfaceFile != nullptr;
  if (created) Check(LIO::Close(Tarnel::interfaceFile) == 0);
  Check(Scan::CloseSource() == 0);  // a file of the disk reads without failing
  if (created) {
    const std::string text = ReadAll(kInterface);
    CheckInterface(text, cut, bytes);
    for (const Interface::Anchor& a : Tarnel::anchors) {
      Check(a.at <= text.size() && a.doc.starts_with("(**") && a.doc.size() >= 4);
    }
    Interface::Module m = Interface::Read(text, Tarnel::anchors, Tarnel::moduleDoc,
                                          Tarnel::reportStart, Tarnel::reportEnd);
    const std::string readable = Interface::DocText(m);
    Check(m.name.empty() == text.empty());
    if (!m.name.empty()) {
      Check(readable.starts_with("DEFINITION " + m.name + ";\n"));
      Check(readable.ends_with("\nEND " + m.name + ".\n"));
    }
  } else {
    Check(cut && access(kInterface.c_str(), F_OK) != 0);
  }
  Check(ReadAll(kSource) == bytes);
  return 0;
}
