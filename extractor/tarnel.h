// Tarnel: the reader that writes the public interface of one Oberon module.
//
// Usage: after the start-up of Parms, LIO, Scan and ScanX, Run() is the
// whole program: it takes the one argument, reads the module through the
// scanner and writes its DEFINITION text into the interface file interfaceFile, and
// returns the exit code. The rules below read one construct each, starting
// at the current symbol Scan::sym and leaving it at the first symbol after
// the construct; while writing is true they echo what they read into interfaceFile.
// The first syntax error is reported into interfaceFile (Error); it turns the current
// symbol into eof, so every rule returns and Module still writes the
// closing line.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include <vector>

#include "extractor/interface_model.h"
#include "lio/lio.h"
#include "scanner/scan.h"

namespace Tarnel {

// The program's state.
extern LIO::File interfaceFile;  // the interface file
extern std::int16_t level;       // depth of procedure nesting of the declarations read
extern bool errorSeen;           // a syntax report has been written
extern bool writing;             // the construct being read is echoed into interfaceFile
extern bool readOnly;            // the name identdef read last carries the mark "-"
extern bool exported;            // the name identdef read last carries an export mark
extern bool initialized;  // IdentList's last name had an initial value (Active Oberon)

// The first syntax report of the run, for the line on the standard error:
// its line, the symbol's text as the report gives it (without the leading
// blank) and its label.
extern std::int32_t reportLine;
extern std::array<char, 80> reportSymbol;
extern std::array<char, 64> reportLabel;

// A text copied out of the name store or the source: 255 characters and NUL.
inline constexpr std::size_t kTextSize = 256;
using Text = std::array<char, kTextSize>;

// The system flags of the name identdef read last, "[UNTRACED]", or "".
extern Text nameFlags;
// The module is an interface to code in another language (its flags say
// FOREIGN or INTERFACE): its procedures have no bodies.
extern bool foreign;

// The deepest nesting of expressions, types, statements and procedures that
// the reader follows; deeper input ends with a report.
inline constexpr int kMaxNesting = 1000;

// --- driver -----------------------------------------------------------------

// The program: --help and --version, file names, the search for MODULE,
// both files closed; a line on the standard error for each halt, syntax
// report and missing heading.
int Run();

// The reader's state at start (no interface file, level 0, no report,
// nothing being written), for fuzzers and tests that read many modules in
// one process.
void Reset();

// Builds the source and interface names from a command-line argument: the
// first '.' of the last path component starts the extension. False when a
// name would not fit in its buffer (with its NUL).
bool BuildNames(std::string_view argument, std::span<char> source,
                std::span<char> interface);

// The reader's state before a module: level 0, nothing read yet, nothing
// being written.
void StartReading();

// Reads from the current symbol on: everything up to MODULE is passed over,
// then the module's interface is written into interfaceFile. False when no heading
// was found (no MODULE, or no name after it): interfaceFile is left empty.
bool ReadModule();
// The module from its name on; false, with nothing read, at no name.
bool Module();
void ModuleFlags();
void ModuleEnd();
void ImportList();
void NameParts();
void DateStamp();

// Writers and the shared readers of names and raw text.
void WriteId(Scan::Position position);
// A name read by identdef, with its mark when that is "-" (read-only export).
void WriteDeclared(Scan::Position position);
// Whether the current identifier is the name kept at position.
bool IsName(Scan::Position position);

// Whether the current identifier is the word w: the words of other dialects
// (FOR, BY, CODE) are identifiers to the scanner.
inline bool IsWord(std::string_view w) {
  return Scan::sym == Scan::ident && Scan::NameIs(Scan::namePos, w);
}
// Accepts the current symbol, the one the rule expects there: reads the
// next one, and writes text (or c) when writing, the symbol's written
// form. Inline: it is done for most symbols.
inline void Accept(std::string_view text) {
  Scan::NextSymbol();
  if (writing) LIO::WriteString(interfaceFile, text);
}
inline void Accept(char c) {
  Scan::NextSymbol();
  if (writing) LIO::WriteChar(interfaceFile, c);
}

// Sets writing for the life of the guard, and gives back the value that it
// found when it ends (also when a lexical error unwinds the reader).
class WritingAs {
 public:
  explicit WritingAs(bool w) : saved_(writing) { writing = w; }
  ~WritingAs() { writing = saved_; }
  WritingAs(const WritingAs&) = delete;
  WritingAs& operator=(const WritingAs&) = delete;
  // The value of writing when the guard began.
  bool saved() const { return saved_; }

 private:
  bool saved_;
};
void EmptyLine();
void identdef(Scan::Position& n);
// SystemFlags = "[" {symbol} "]": read, and its text added to flags, or
// (SystemFlags) written where it stands when write and writing.
void ReadFlags(std::span<char> flags);
void SystemFlags(bool write);
// Flags = "{" {symbol} "}", Active Oberon's flags: the same in braces.
void ReadBraceFlags(std::span<char> flags);
void BraceFlags(bool write);
// The flags of a block after BEGIN, "{EXCLUSIVE}", passed over.
void BlockFlags();
// Appends part to the text in s, as far as s holds.
void AddText(std::span<char> s, std::string_view part);
void IdentList(bool wr, bool& any, void (*start)() = nullptr);
void CopyText(char stop, std::span<char, kTextSize> dest);
// Passes over the characters of an assembler block after CODE, up to and
// including the word END; sym is then end. At the end of the source sym is eof.
void SkipAssembler();

// --- syntax checks and the report -------------------------------------------

void Error(std::string_view where);
void ErrorWanted(std::string_view where, Scan::Symbol wanted);
// Accepts sym, which the rule expects here, or reports what stands there
// instead. Inline: the structured statements check a symbol or two each.
inline void Chksym(Scan::Symbol sym) {
  if (Scan::sym == sym) {
    Scan::NextSymbol();
  } else {
    ErrorWanted("Chksym", sym);
  }
}

// One level of nesting, held for the life of a recursive rule. Past
// kMaxNesting the level is refused with a report labelled by the rule, and
// the rule returns at once: nothing deeper is read.
class Nesting {
 public:
  // Inline: the reader takes a level for every expression, factor and
  // statement sequence, and the count is all that it usually costs.
  explicit Nesting(std::string_view label) : refused_(depth_ >= kMaxNesting) {
    ++depth_;
    if (refused_) Refuse(label);
  }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool refused() const { return refused_; }
  // The levels held now: 0 between runs of the reader.
  static int Depth() { return depth_; }

 private:
  static void Refuse(std::string_view label);
  static inline int depth_ = 0;
  bool refused_;
};

// --- the doc comments, for the layouts made for reading --------------------

// While docs is true the reader keeps what the readable layouts need
// besides the interface text: the doc comment of each declaration it
// writes (anchors), the module's doc comment, and where the report stands
// in the text.
extern bool docs;
extern std::vector<Interface::Anchor> anchors;
extern std::string_view moduleDoc;
extern std::uint64_t reportStart;
extern std::uint64_t reportEnd;
// At the start of a declaration: the doc comment before the current symbol
// (or, when there is none, fallback) belongs to it.
void TakeDoc(std::string_view fallback = {});
// The declaration taken begins here in the interface text.
void MarkDeclaration();

// --- declarations -----------------------------------------------------------

void DecSeq();
// The members of an object or record type after its fields (Active Oberon).
void Members();
// The declarations' own state at start, for Reset.
void ResetDeclarations();
void StatSeq();
void SkipTo(Scan::Symbol sym);

// --- types and formal parameters --------------------------------------------

// declared: the type is the one a TYPE declaration declares.
void type(bool declared = false);
void TypeName();
void TypeArguments();
void ProcedureMarks(std::span<char> marks);
void Raises();
void FieldListSequence();
void FormalParms();
void FPSection();
void TypeMark();
void FormalType();

// --- expressions and designators --------------------------------------------

void qualident();
// qualident after its first name, which the caller has read and written.
void QualidentAfterName();
void expression();
// Set by factor when it found no operand where one must stand.
extern bool operandMissing;

}  // namespace Tarnel
