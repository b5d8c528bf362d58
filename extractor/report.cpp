// Syntax checks and the one report of a run.
//
// The report goes into the interface file where the output has reached,
// each of its lines carrying the indentation in force. Only the first
// failure is reported; it turns the current symbol into eof, so that the
// reader unwinds to the closing line.
#include <array>

#include "extractor/tarnel.h"
#include "scanner/scanx.h"

namespace Tarnel {

namespace {

void WriteSymbol(std::int16_t sym) {
  std::array<char, 80> text{};
  ScanX::SymbolText(sym, text);
  LIO::WriteString(out, text.data());
}

}  // namespace

void Error(std::string_view where) {
  if (errorSeen) return;
  EmptyLine();
  LIO::WriteString(out, "**** Invalid syntax in source file: compile it first ****");
  LIO::WriteLn(out);
  LIO::WriteString(out, ">> Line:   ");
  LIO::WriteInt(out, Scan::line);
  LIO::WriteLn(out);
  LIO::WriteString(out, ">> Symbol:");
  WriteSymbol(Scan::sym);
  LIO::WriteLn(out);
  LIO::WriteString(out, ">> Discovered in ");
  LIO::WriteString(out, where);
  EmptyLine();
  Scan::sym = Scan::eof;
  errorSeen = true;
}

void ErrorWanted(std::string_view where, Scan::Symbol wanted) {
  if (errorSeen) return;
  Scan::Symbol found = Scan::sym;
  Error(where);
  LIO::WriteString(out, "wanted>");
  LIO::WriteInt(out, wanted);
  LIO::WriteLn(out);
  LIO::WriteString(out, "      ");
  WriteSymbol(wanted);
  LIO::WriteLn(out);
  LIO::WriteString(out, "found> ");
  LIO::WriteInt(out, found);
  LIO::WriteLn(out);
  LIO::WriteString(out, "      ");
  WriteSymbol(found);
  LIO::WriteLn(out);
}

void Chksym(Scan::Symbol sym) {
  if (Scan::sym == sym) {
    Scan::NextSymbol();
  } else {
    ErrorWanted("Chksym", sym);
  }
}

void Nesting::Refuse(std::string_view label) {
  Error(label);
}

}  // namespace Tarnel
