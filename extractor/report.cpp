// Syntax checks and the one report of a run.
//
// The report goes into the interface file where the output has reached,
// each of its lines carrying the indentation in force. Only the first
// failure is reported; it turns the current symbol into eof, so that the
// reader unwinds to the closing line.
#include <algorithm>
#include <array>
#include <cstring>

#include "extractor/tarnel.h"
#include "scanner/scanx.h"

namespace Tarnel {

std::int32_t reportLine = 0;
std::array<char, 80> reportSymbol{};
std::array<char, 64> reportLabel{};

namespace {

void WriteSymbol(std::int16_t sym) {
  std::array<char, 80> text{};
  ScanX::SymbolText(sym, text);
  LIO::WriteString(interfaceFile, text.data());
}

// Keeps where the report stands, what it found and its label.
void Remember(std::string_view where) {
  reportLine = Scan::line;
  std::array<char, 80> text{};
  ScanX::SymbolText(Scan::sym, text);
  const char* symbol = text[0] == ' ' ? text.data() + 1 : text.data();
  std::size_t n = std::min(std::strlen(symbol), reportSymbol.size() - 1);
  std::memcpy(reportSymbol.data(), symbol, n);
  reportSymbol[n] = '\0';
  n = std::min(where.size(), reportLabel.size() - 1);
  std::memcpy(reportLabel.data(), where.data(), n);
  reportLabel[n] = '\0';
}

}  // namespace

void Error(std::string_view where) {
  if (errorSeen) return;
  Remember(where);
  if (docs) reportStart = LIO::Written(interfaceFile);
  EmptyLine();
  LIO::WriteString(interfaceFile,
                   "**** Invalid syntax in source file: compile it first ****");
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, ">> Line:   ");
  LIO::WriteInt(interfaceFile, Scan::line);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, ">> Symbol:");
  WriteSymbol(Scan::sym);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, ">> Discovered in ");
  LIO::WriteString(interfaceFile, where);
  EmptyLine();
  if (docs) reportEnd = LIO::Written(interfaceFile);
  Scan::sym = Scan::eof;
  errorSeen = true;
}

void ErrorWanted(std::string_view where, Scan::Symbol wanted) {
  if (errorSeen) return;
  Scan::Symbol found = Scan::sym;
  Error(where);
  LIO::WriteString(interfaceFile, "wanted>");
  LIO::WriteInt(interfaceFile, wanted);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, "      ");
  WriteSymbol(wanted);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, "found> ");
  LIO::WriteInt(interfaceFile, found);
  LIO::WriteLn(interfaceFile);
  LIO::WriteString(interfaceFile, "      ");
  WriteSymbol(found);
  LIO::WriteLn(interfaceFile);
  if (docs) reportEnd = LIO::Written(interfaceFile);
}

void Nesting::Refuse(std::string_view label) {
  Error(label);
}

}  // namespace Tarnel
