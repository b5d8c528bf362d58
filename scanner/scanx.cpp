#include "scanner/scanx.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "lio/lio.h"
#include "scanner/scan.h"

namespace ScanX {
namespace {

// The name of each symbol code; number, ident and string are followed by
// the scanner's current attributes.
constexpr std::array<std::string_view, Scan::kSymbolCount + 1> kNames = [] {
  std::array<std::string_view, Scan::kSymbolCount + 1> n{};
  n[0] = "<??\?\?>";
  n[Scan::eof] = "eof";
  n[Scan::null] = "null";
  n[Scan::number] = "number";
  n[Scan::ident] = "identifier:";
  n[Scan::string] = "string '";
  for (int sym = Scan::kFirstSpelled; sym <= Scan::kSymbolCount; ++sym) {
    n[static_cast<std::size_t>(sym)] = Scan::SpellingOf(sym);
  }
  return n;
}();
static_assert(Scan::kFirstSpelled == Scan::string + 1);

constexpr std::array<std::string_view, 5> kKinds = {
    "(type ?)", "(INTEGER)", "(BYTE/CHAR)", "(SHORTINT)", "(LONGINT)"};

// Writes one blank and part after the text in dest, as far as dest holds.
void Append(std::span<char> dest, std::string_view part) {
  if (dest.empty()) return;
  std::size_t i = strnlen(dest.data(), dest.size() - 1);
  std::size_t last = dest.size() - 1;  // the place of the final NUL at the latest
  if (i < last) dest[i++] = ' ';
  for (char c : part) {
    if (i >= last || c == '\0') break;
    dest[i++] = c;
  }
  dest[i] = '\0';
}

std::string_view Text(std::span<const char> s) {
  return {s.data(), strnlen(s.data(), s.size())};
}

// The decimal text of x; -2147483648 has its exact digits.
void Decimal(std::int32_t x, std::span<char> part) {
  // part holds 12 characters at least: every 32-bit value and its NUL.
  auto [end, ec] = std::to_chars(part.data(), part.data() + part.size() - 1, x);
  (void)ec;
  *end = '\0';
}

void NumberText(std::span<char> name) {
  std::array<char, 30> part{};
  std::copy_n("number", 7, name.data());
  std::size_t kind = Scan::numKind >= 1 && Scan::numKind <= 4
                         ? static_cast<std::size_t>(Scan::numKind)
                         : 0;
  Append(name, kKinds[kind]);
  Decimal(Scan::longVal, part);
  Append(name, Text(part));
  if (Scan::numKind == Scan::kByteChar && Scan::longVal > 32 && Scan::longVal <= 0xFF) {
    char c = static_cast<char>(Scan::intVal);
    Append(name, std::string_view(&c, 1));
  }
}

}  // namespace

void ErrorText(Scan::LexError error, std::span<char> text) {
  if (text.empty()) return;
  std::size_t i = 0;
  auto put = [&](std::string_view part) {
    for (char c : part) {
      if (i + 1 >= text.size()) break;
      text[i++] = c;
    }
    text[i] = '\0';
  };
  text[0] = '\0';
  switch (error) {
    case Scan::LexError::storeFull: {
      std::array<char, 12> limit{};
      Decimal(Scan::NameStoreLimit(), limit);
      put("the name store is full (");
      put(Text(limit));
      put(" bytes of names and strings)");
      break;
    }
    case Scan::LexError::cannotOpen:
      put("cannot open");
      break;
    case Scan::LexError::hexWithoutSuffix:
      put("hexadecimal number without its H");
      break;
    case Scan::LexError::charTooLarge:
      put("character constant above 0FFFFFFFFX");
      break;
    case Scan::LexError::commentNotClosed:
      put("comment opened here is not closed");
      break;
  }
}

void Init() {
  Scan::Init();
  LIO::Init();
}

void SymbolText(std::int16_t sym, std::span<char> text) {
  if (text.empty()) return;
  std::array<char, 120> name{};
  text[0] = '\0';
  std::size_t code =
      sym >= 1 && sym <= Scan::kSymbolCount ? static_cast<std::size_t>(sym) : 0;
  if (code == Scan::number) {
    NumberText(name);
  } else {
    std::copy(kNames[code].begin(), kNames[code].end(), name.begin());
    if (code == Scan::ident) {
      std::array<char, 64> id{};
      Scan::CopyName(Scan::namePos, id);
      Append(name, Text(id));
    } else if (code == Scan::string) {
      std::array<char, 30> part{};
      Scan::CopyName(Scan::namePos, part);
      Append(name, Text(part));
      Append(name, "' ");
    }
  }
  Append(text, Text(name));
}

}  // namespace ScanX
