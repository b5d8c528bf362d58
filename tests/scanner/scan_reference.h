// ScanRef: the scanner's rules done the plain way, one character at a
// time, for tests and fuzzers that check Scan against it. It has the same
// variables and operations as Scan and its own source file, name store and
// error handler, so both can read the same file side by side. Nothing in
// the programs uses it.
#pragma once

#include <cstdint>
#include <span>

#include "scanner/scan.h"

namespace ScanRef {

extern Scan::Symbol sym;
extern char ch;
extern std::int16_t numKind;
extern std::int16_t intVal;
extern std::int32_t longVal;
extern std::int16_t radix;
extern Scan::Position namePos;
extern bool numberAsText;
extern std::int32_t line;
extern Scan::ErrorHandler errorHandler;  // none until set

// The state of start-up: no source, the keywords alone in the store.
void Reset();
void OpenSource(const char* name);
std::int16_t CloseSource();
void NextSymbol();
void NextChar();
void CopyName(Scan::Position position, std::span<char> text);
void CopyNumber(std::span<char> text);
// The limit up to which the store grows; takes effect at the next Reset.
void SetNameStoreLimit(Scan::Position bytes);
void KeepName();
std::span<const char> NameStore();
// The first free position of the store: where the scratch entry stands.
int FreePosition();
// The position after the text written last into the store.
int NameEnd();

}  // namespace ScanRef
