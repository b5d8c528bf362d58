#include "scanner/scan.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#include "lio/lio.h"
#include "platform/dos.h"
#include "runtime/runtime.h"

// The source is read whole into one text when it is opened, so that every
// symbol is read straight from it by one piece of code. The text ends in a
// NUL that no other byte of it equals, and behind that NUL stand some more
// bytes that loops may read past a symbol's end without a test. A cursor,
// cur, stands at the byte that ch was taken from: for a line end, the first
// byte of its CR LF, LF or CR. Every rule reads on from cur, and leaves cur
// and ch at the first character after its symbol.

namespace Scan {
namespace {

[[noreturn]] void HaltOnError(LexError /*error*/) {
  Runtime::Halt(901, "Scan");
}

}  // namespace

Symbol sym = static_cast<Symbol>(0);
unsigned char ch = '\0';
std::int16_t numKind = 0;
std::int16_t intVal = 0;
std::int32_t longVal = 0;
std::int16_t radix = 0;
Position namePos = 0;
bool numberAsText = false;
std::int32_t pragmas = 0;
std::int32_t line = 0;
std::int32_t commentLine = 0;
ErrorHandler errorHandler = HaltOnError;

namespace {

using Cursor = const unsigned char*;

constexpr int kMaxTextLength = 255;  // what a length byte holds
// Bytes that may be read past a text's end: a word of 8 at its last
// character, and 8 more at the NUL that ends the source.
constexpr std::size_t kSlack = 16;

bool initialised = false;

// --- characters -----------------------------------------------------------

// Whether each character is a member, as an Entry: 1 or 0.
template <typename Entry = bool>
constexpr auto Table(bool (*member)(unsigned)) {
  std::array<Entry, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = member(c) ? 1 : 0;
  return t;
}

constexpr bool IsLineEnd(unsigned c) {
  return c == '\n' || c == '\r';
}
constexpr bool IsLetter(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsDigit(unsigned c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsHexLetter(unsigned c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A word wide, for the arithmetic on a name's length.
constexpr std::array<std::uint32_t, 256> kIdentCharTable = Table<std::uint32_t>(
    [](unsigned c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
// What a comment's text is searched for: its brackets, line ends, the end.
constexpr std::array<bool, 256> kCommentStopTable =
    Table([](unsigned c) { return c == '(' || c == '*' || IsLineEnd(c) || c == 0; });
// What ends the characters of a string on its line, besides its delimiter.
constexpr std::array<bool, 256> kStringStopTable =
    Table([](unsigned c) { return IsLineEnd(c) || c == 0; });

// What after decimal digits makes a number other than a decimal integer:
// hexadecimal digits, a suffix, a point, the x of 0x.
constexpr std::array<bool, 256> kNumberGoesOnTable = Table([](unsigned c) {
  return IsHexLetter(c) || c == 'H' || c == 'X' || c == 'L' || c == '.' || c == 'x';
});

// ch for each byte of the text: a line end reads as one blank.
constexpr std::array<unsigned char, 256> kShownTable = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned c = 0; c < 256; ++c)
    t[c] = IsLineEnd(c) ? ' ' : static_cast<unsigned char>(c);
  return t;
}();

constexpr unsigned Byte(char c) {
  return static_cast<unsigned char>(c);
}

// The length of the line end at p: 2 for CR LF, else 1.
int LineEndLength(Cursor p) {
  return p[0] == '\r' && p[1] == '\n' ? 2 : 1;
}

// --- the text -------------------------------------------------------------

LIO::File source = nullptr;
// 0, or minus the error number of the read of the source that failed.
std::int16_t readError = 0;

// The buffer that texts are read into, taken from the heap and used again
// for the next source while it is large enough. Its first byte is a line
// end, so that the byte before a text's first one says that a line starts.
char* buffer = nullptr;
std::size_t capacity = 0;  // bytes of text it holds, besides the line end and the slack

// The text when there is none: no line, the end at once.
constexpr std::array<unsigned char, 1 + kSlack> kNoText = {'\n'};

Cursor cur = kNoText.data() + 1;
// The line end of an empty line whose blank ch is, when the blank of its
// end comes next; once cur has moved on it is never met again.
Cursor emptyLineEnd = nullptr;

// The doc comments "(** ... *)" among the last comments passed, the first
// and the last of them, and where the symbol after them ends: they stand
// right before the current symbol while cur is there.
Cursor firstDoc = nullptr, firstDocEnd = nullptr;
Cursor lastDoc = nullptr, lastDocEnd = nullptr;
Cursor docFollowedUpTo = nullptr;

// Room for a text of n bytes, the bytes before n kept.
void Reserve(std::size_t n, std::size_t keep) {
  if (n <= capacity) return;
  std::size_t room = std::max(n, 2 * capacity);
  auto* bigger = static_cast<char*>(Runtime::Allocate(1 + room + 1 + kSlack, 1));
  // A large source is read once from end to end: on huge pages its buffer
  // takes a fault per 2 MiB instead of per 4 KiB, and as few TLB entries.
  // The kernel falls back to small pages when it has no huge one.
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (room >= 2 * kHuge) {
    void* from = bigger;
    std::size_t space = room;
    if (std::align(kHuge, kHuge, from, space) != nullptr) {
      ::madvise(from, space & ~(kHuge - 1), MADV_HUGEPAGE);
    }
  }
  bigger[0] = '\n';
  if (keep > 0) std::memcpy(bigger + 1, buffer + 1, keep);
  buffer = bigger;
  capacity = room;
}

// Reads the rest of the source into the buffer; returns the bytes read.
std::size_t ReadSource() {
  long long size = Dos::FileSize(source->handle);
  std::size_t expected =
      (size > 0 ? static_cast<std::size_t>(size) : 0) + source->textLen;
  // One byte more than expected, so that the end is seen at the first read.
  Reserve(std::max<std::size_t>(expected + 1, 4096), 0);
  std::size_t n = 0;
  for (;;) {
    std::size_t room = capacity - n;
    std::size_t got = LIO::ReadBytes(source, std::span<char>(buffer + 1 + n, room));
    n += got;
    if (got < room) break;
    Reserve(2 * capacity, n);
  }
  if (source->bufLen < 0) readError = source->bufLen;
  return n;
}

// The text as the scanner reads it, from the n bytes read: a NUL hides the
// rest of its line, a NUL that begins a line ends the text there, and the
// last line gets a line end if it has none; the NUL and the slack behind it
// are written.
void Prepare(char* text, std::size_t n) {
  const char* end = text + n;
  auto* zero = static_cast<char*>(std::memchr(text, 0, n));
  if (zero != nullptr) {
    char* to = zero;
    const char* from = zero;  // a NUL
    for (;;) {
      if (IsLineEnd(Byte(to[-1]))) break;  // it begins a line
      while (from < end && !IsLineEnd(Byte(*from))) ++from;
      const auto* next = static_cast<const char*>(
          std::memchr(from, 0, static_cast<std::size_t>(end - from)));
      if (next == nullptr) next = end;
      std::memmove(to, from, static_cast<std::size_t>(next - from));
      to += next - from;
      from = next;
      if (from == end) break;
    }
    n = static_cast<std::size_t>(to - text);
  }
  if (n > 0 && !IsLineEnd(Byte(text[n - 1]))) text[n++] = '\n';
  std::memset(text + n, 0, 1 + kSlack);
}

}  // namespace

// --- the name store -------------------------------------------------------

char* detail::names = nullptr;
Position detail::firstFree = 1;
// The text of the identifier read last, from pending up to pendingEnd in
// the source, is still to be written as the scratch entry (and nameEnd
// still to be set after it) while pending is not nullptr. It is written
// when the store is looked at or kept, or before a new source is read; a
// text read later takes its place.
const unsigned char* detail::pending = nullptr;
const unsigned char* detail::pendingEnd = nullptr;

namespace {

using detail::firstFree;
using detail::names;
using detail::pending;
using detail::pendingEnd;

Position nameEnd = 1;
// The store's bytes now, and the most it may grow to. Its last position,
// storeSize - 1, is never part of an entry: a text that would reach it
// makes the store grow, or at the limit fills it.
Position storeSize = kNameStoreSize;
Position storeLimit = kNameStoreLimit;
Position nextLimit = kNameStoreLimit;  // storeLimit after the next Reset
// The store that start-up allocates; the ones it grows into come later
// from the heap, which a Reset may give back.
char* firstNames = nullptr;
// The most characters a text can have and still be stored whole, below
// the store's last position.
int storeRoom = 0;

// The stores grown into, by size, kept for the sources read after: a run
// over many modules takes each size once. They live outside the run-time
// heap, which never frees.
struct GrownStore {
  Position size = 0;
  std::unique_ptr<char[]> bytes;  // NOLINT(cppcoreguidelines-avoid-c-arrays): a raw store
};
std::array<GrownStore, 24> grown{};

char* GrownOfSize(Position size) {
  for (GrownStore& g : grown) {
    if (g.size == size) return g.bytes.get();
    if (g.size == 0) {
      g.size = size;
      g.bytes = std::make_unique<char[]>(static_cast<std::size_t>(size) + 8);  // NOLINT
      return g.bytes.get();
    }
  }
  return static_cast<char*>(Runtime::Allocate(static_cast<std::size_t>(size) + 8, 1));
}

// A store twice as large (at most the limit), the texts kept; false at the
// limit.
bool Grow() {
  if (storeSize >= storeLimit) return false;
  Position size = std::min(storeLimit, 2 * storeSize);
  char* bigger = GrownOfSize(size);
  std::memcpy(bigger, names, static_cast<std::size_t>(storeSize));
  std::memset(bigger + storeSize, 0, static_cast<std::size_t>(size - storeSize) + 8);
  names = bigger;
  storeSize = size;
  return true;
}

// A store that can take a whole text at firstFree, while it may grow.
void FreeMoved() {
  while (storeSize - 2 - firstFree < kMaxTextLength && Grow()) {
  }
  storeRoom = std::min(kMaxTextLength, storeSize - 2 - firstFree);
}

// Moves the n characters at from to to. Texts of up to 16 characters, the
// usual ones, are moved in two words that overlap, without a call; from
// has 8 bytes behind its start.
inline void MoveText(char* to, Cursor from, int n) {
  auto count = static_cast<std::size_t>(n);
  if (n >= 8 && n <= 16) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + count - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + count - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a = 0, b = 0;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + count - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + count - 4, &b, 4);
  } else if (n > 0 && n < 4) {
    to[0] = static_cast<char>(from[0]);
    to[count / 2] = static_cast<char>(from[count / 2]);
    to[count - 1] = static_cast<char>(from[count - 1]);
  } else if (n > 16) {
    std::memcpy(to, from, count);
  }
}

void WritePending() {
  if (pending == nullptr) return;
  auto n = static_cast<int>(pendingEnd - pending);
  names[firstFree] = static_cast<char>(n);
  MoveText(names + firstFree + 1, pending, n);
  nameEnd = firstFree + 1 + n;
  pending = nullptr;
}

void Error(LexError error) {
  errorHandler(error);
}

// The scratch entry being written at firstFree, a character at a time.
struct Text {
  int pos;    // position of its next character
  int len;    // characters stored
  bool full;  // storeFull raised for it
};

Text Begin() {
  return {firstFree + 1, 0, false};
}

// Stores c, which stands at `at` in the source; ch and cur show it there
// when the store is found full. A text keeps its first 255 characters: the
// rest is read but not stored.
void Put(Text& t, char c, Cursor at) {
  if (t.full || t.len == kMaxTextLength) return;
  if (t.pos >= storeSize - 1 && !Grow()) {
    t.full = true;
    cur = at;
    ch = static_cast<unsigned char>(c);
    Error(LexError::storeFull);
    return;
  }
  names[t.pos++] = c;
  ++t.len;
}

void PutRun(Text& t, Cursor from, int n) {
  if (!t.full && t.len + n <= kMaxTextLength && t.pos + n <= storeSize - 1) {
    std::memcpy(names + t.pos, from, static_cast<std::size_t>(n));
    t.pos += n;
    t.len += n;
    return;
  }
  for (int i = 0; i < n; ++i) Put(t, static_cast<char>(from[i]), from + i);
}

// The entry's length byte; an empty text whose length byte would stand at
// the store's last position fills it too.
void End(Text& t) {
  if (t.pos > storeSize - 1 && !Grow()) {
    t.pos = storeSize - 1;
    if (!t.full) {
      t.full = true;
      Error(LexError::storeFull);
    }
  }
  names[firstFree] = static_cast<char>(t.len);
  nameEnd = t.pos;
}

// --- the keywords ---------------------------------------------------------

using Word = Spelling;
constexpr int kMaxKeyLength = 8;

// The words in the order they are entered into the store: by length, then
// by their characters, the order in which the store compares texts.
constexpr std::array<Word, kWordCount> kWordsEntered = [] {
  std::array<Word, kWordCount> w{};
  std::copy(std::begin(kSpellings) + (kFirstWord - kFirstSpelled), std::end(kSpellings),
            w.begin());
  std::sort(w.begin(), w.end(), [](const Word& a, const Word& b) {
    return a.text.size() != b.text.size() ? a.text.size() < b.text.size()
                                          : a.text < b.text;
  });
  return w;
}();
static_assert(kWordsEntered.front().text == "DO" &&
              kWordsEntered.back().text == "DEFINITION");

// The lengths of the words that begin with each character, as bits: most
// identifiers are ruled out by their first letter and length alone.
constexpr std::array<std::uint32_t, 256> kLengthsOf = [] {
  std::array<std::uint32_t, 256> l{};
  for (const Word& w : kWordsEntered) {
    l[static_cast<unsigned char>(w.text[0])] |= std::uint32_t{1} << w.text.size();
  }
  return l;
}();

// A text of up to 8 characters as one number, read in one step from a text
// that has 8 bytes behind its start. Its characters are never NUL, so two
// texts are equal when their keys are, whatever their lengths.
constexpr std::uint64_t KeyOf(std::string_view text) {
  std::uint64_t key = 0;
  for (std::size_t i = text.size(); i-- > 0;)
    key = key << 8 | static_cast<unsigned char>(text[i]);
  return key;
}
inline std::uint64_t KeyAt(const void* text, int n) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return n >= kMaxKeyLength ? word : word & ((std::uint64_t{1} << (8 * n)) - 1);
}

// The words of up to 8 characters in a table of 128 places, each at the
// place that the top bits of its key times kMultiplier give; the
// multiplier is the first one under which no two words share a place.
constexpr int kHashBits = 7;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
constexpr std::size_t Place(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::size_t>((key * multiplier) >> (64 - kHashBits));
}
constexpr std::uint64_t kMultiplier = [] {
  for (std::uint64_t m = 0x9E3779B97F4A7C15u;; m += 0x2545F4914F6CDD1Eu) {
    std::array<bool, kHashSize> taken{};
    bool clash = false;
    for (const Word& w : kWordsEntered) {
      if (w.text.size() > kMaxKeyLength) continue;
      std::size_t at = Place(KeyOf(w.text), m | 1);
      clash = clash || taken[at];
      taken[at] = true;
    }
    if (!clash) return m | 1;
  }
}();
struct HashedWords {
  std::array<std::uint64_t, kHashSize> key{};  // 0 where no word is
  std::array<Symbol, kHashSize> sym{};
};
constexpr HashedWords kHashed = [] {
  HashedWords h{};
  for (const Word& w : kWordsEntered) {
    if (w.text.size() > kMaxKeyLength) continue;
    std::size_t at = Place(KeyOf(w.text), kMultiplier);
    h.key[at] = KeyOf(w.text);
    h.sym[at] = w.sym;
  }
  return h;
}();
// The longer words, compared character by character: the last entries.
constexpr std::size_t kLongWords = [] {
  std::size_t i = 0;
  while (kWordsEntered[i].text.size() <= kMaxKeyLength) ++i;
  return i;
}();

// The word that the text of n characters at text is, if it may be one
// (its first letter and length fit some word), or ident. Eight bytes can
// be read from text on.
inline Symbol WordOf(const void* text, int n) {
  if (n <= kMaxKeyLength) {
    std::uint64_t key = KeyAt(text, n);
    std::size_t at = Place(key, kMultiplier);
    return kHashed.key[at] == key ? kHashed.sym[at] : ident;
  }
  for (std::size_t i = kLongWords; i < kWordsEntered.size(); ++i) {
    const Word& w = kWordsEntered[i];
    if (w.text.size() == static_cast<std::size_t>(n) &&
        std::memcmp(text, w.text.data(), w.text.size()) == 0)
      return w.sym;
  }
  return ident;
}

// The length is taken modulo 32, so that a text longer than 31 characters
// may pass when no word could be it; WordOf then rules it out.
inline bool MayBeWord(const void* text, int n) {
  const unsigned first = *static_cast<const unsigned char*>(text);
  return ((kLengthsOf[first] >> (static_cast<unsigned>(n) & 31)) & 1) != 0;
}

// The keyword that the text of n characters at text is, or ident.
Symbol Keyword(const void* text, int n) {
  return MayBeWord(text, n) ? WordOf(text, n) : ident;
}

// --- the symbols ----------------------------------------------------------

// What each character starts: for a symbol of that character alone its
// code (null for a character that starts none), else one of the kinds
// from kLetter on.
enum Kind : std::uint8_t {
  kLetter = 64,
  kDigit,
  kPair,     // a symbol of one character, or of two with the next
  kParen,    // "(", or a comment's start
  kQuote,    // a string's delimiter, or "#": like "$", read by what stands around it
  kEnds,     // a symbol of one character that ends a statement
  kEnd,      // the NUL that ends the text
  kBlank,    // 1X to 20X but the line ends
  kLineEnd,  // LF, or CR: a line end, or the first half of CR LF
};
static_assert(int{kFirstWord} <= int{kLetter});  // the symbols of one character lie below

// The symbols of one character and of two, from their spellings.
struct Operators {
  std::array<Symbol, 256> alone{};  // a symbol of this character alone
  std::array<Symbol, 256> both{};   // of this character and second
  std::array<char, 256> second{};
};
constexpr Operators kOperators = [] {
  Operators o{};
  for (const Spelling& s : kSpellings) {
    if (s.sym >= kFirstWord) break;
    auto first = static_cast<unsigned char>(s.text[0]);
    if (s.text.size() == 1) {
      o.alone[first] = s.sym;
    } else {
      o.both[first] = s.sym;
      o.second[first] = s.text[1];
    }
  }
  return o;
}();

constexpr std::array<std::uint8_t, 256> kKindTable = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    std::uint8_t k = null;
    if (c == 0) {
      k = kEnd;
    } else if (IsLineEnd(c)) {
      k = kLineEnd;
    } else if (c <= ' ') {
      k = kBlank;
    } else if (IsLetter(c)) {
      k = kLetter;
    } else if (IsDigit(c)) {
      k = kDigit;
    } else if (c == '"' || c == '\'' || c == '$' || c == '#') {
      k = kQuote;
    } else if (c == '(') {
      k = kParen;
    } else if (kOperators.both[c] != 0) {
      k = kPair;
    } else if (kStatementEnds.Has(kOperators.alone[c])) {
      k = kEnds;
    } else if (kOperators.alone[c] != 0) {
      k = kOperators.alone[c];
    }
    t[c] = k;
  }
  return t;
}();
// Of the symbols of operator characters, only those of kind kEnds end a
// statement.
static_assert([] {
  for (const Spelling& s : kSpellings) {
    if (s.sym >= kFirstWord) break;
    const bool ends = s.text.size() == 1 && kKindTable[Byte(s.text[0])] == kEnds;
    if (kStatementEnds.Has(s.sym) != ends) return false;
  }
  return true;
}());

// The tables of the characters side by side, so that the scanner's loops
// reach them all from one address.
struct CharTables {
  std::array<std::uint8_t, 256> kind;
  std::array<unsigned char, 256> shown;
  std::array<std::uint32_t, 256> identChar;
  std::array<bool, 256> numberGoesOn;
  std::array<bool, 256> commentStop;
  std::array<bool, 256> stringStop;
};
alignas(64) constexpr CharTables kChars = {kKindTable,        kShownTable,
                                           kIdentCharTable,   kNumberGoesOnTable,
                                           kCommentStopTable, kStringStopTable};
constexpr const auto& kKind = kChars.kind;
constexpr const auto& kShown = kChars.shown;
constexpr const auto& kIdentChar = kChars.identChar;
constexpr const auto& kNumberGoesOn = kChars.numberGoesOn;
constexpr const auto& kCommentStop = kChars.commentStop;
constexpr const auto& kStringStop = kChars.stringStop;

// cur := p, the first byte of a line, with ch the character there.
void StartLine(Cursor p) {
  cur = p;
  emptyLineEnd = IsLineEnd(*p) ? p : nullptr;
  ch = kShown[*p];
}

// The first character from p on that is no space, or p + 8: eight bytes
// looked at together, which the slack behind the text allows.
inline Cursor PastSpaces(Cursor p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, p, sizeof eight);
    eight ^= 0x2020202020202020u;  // a space is a zero byte
    return p + std::countr_zero(eight) / 8;
  } else {
    int n = 0;
    while (n < 8 && p[n] == ' ') ++n;
    return p + n;
  }
}

// blanks = {" " | tab | ... | line end}.
// The first character from p on that is no blank, and its kind in k; the
// line ends passed over are counted.
inline Cursor PastBlanks(Cursor p, unsigned& k) {
  k = kKind[*p];
  if (k >= kBlank) [[unlikely]] {
    if (k == kBlank) k = kKind[*++p];  // one blank between symbols, the usual case
    while (k >= kBlank) {
      while (k == kBlank) k = kKind[*++p];
      if (k != kLineEnd) break;
      p += static_cast<int>(*p == '\r') & static_cast<int>(p[1] == '\n');  // CR LF is one
      ++line;
      p = PastSpaces(p + 1);  // the next line's indentation
      k = kKind[*p];
    }
  }
  return p;
}

// cur and ch at p, the first character after a symbol.
inline void EndAt(Cursor p) {
  cur = p;
  ch = kShown[*p];
}

// Where the rules put the symbols they read: into the scanner's state for
// NextSymbol (Made), or, for PassStatement, into a Passed that keeps what
// the symbols change while a run of them is read and writes it into the
// state once, after the last one, so that the symbols on the way make no
// attributes. A name and the symbols of operator characters, nearly all
// symbols, go into either; the rules of the others (numbers, strings,
// comments, the end, a name that the store does not take whole) read and
// write the scanner's state themselves, Through it, which a Passed writes
// first, as the symbols before left it. Each rule reads its symbol once,
// for both.
void DecimalValue(std::uint32_t u);  // the attributes of a decimal integer

struct Made {
  [[nodiscard]] static Cursor From() { return cur; }
  [[nodiscard]] static Symbol Last() { return sym; }
  // The symbol s, ending before end.
  static void Is(Symbol s, Cursor end) {
    sym = s;
    EndAt(end);
  }
  // The word s, or the name when s is ident, from start up to end.
  static void IsText(Symbol s, Cursor start, Cursor end) {
    EndAt(end);
    pending = start;
    pendingEnd = end;
    sym = s;
    if (s == ident) namePos = firstFree;
  }
  // The decimal integer u, ending before end.
  static void IsDecimal(std::uint32_t u, Cursor end) {
    sym = number;
    DecimalValue(u);
    EndAt(end);
  }
  // The symbol that rule reads into the scanner's state; whether it ends a
  // statement.
  template <typename Rule>
  static bool Through(Rule rule) {
    rule();
    return kStatementEnds.Has(sym);
  }
};

struct Passed {
  Cursor p;    // after the last symbol
  Symbol sym;  // the last symbol
  // The last name's or word's text, from text up to textEnd, to be the
  // pending one; nullptr when none was read since the state was written.
  Cursor text = nullptr;
  Cursor textEnd = nullptr;
  bool named = false;  // a name was read since: namePos is firstFree
  // A decimal integer was read since, the last one of this value: its
  // attributes are still to be made.
  bool decimal = false;
  std::uint32_t value = 0;

  [[nodiscard]] Cursor From() const { return p; }
  [[nodiscard]] Symbol Last() const { return sym; }
  void Is(Symbol s, Cursor end) {
    sym = s;
    p = end;
  }
  void IsText(Symbol s, Cursor start, Cursor end) {
    p = end;
    text = start;
    textEnd = end;
    sym = s;
    named = named || s == ident;
  }
  void IsDecimal(std::uint32_t u, Cursor end) {
    sym = number;
    p = end;
    decimal = true;
    value = u;
  }
  // The scanner's state as the symbols read have left it. A rule that
  // writes the state leaves p at cur, where no symbol read into a Passed
  // ends: it wrote cur and ch itself.
  void Write() {
    if (p != cur) EndAt(p);
    Scan::sym = sym;
    if (text != nullptr) {
      pending = text;
      pendingEnd = textEnd;
      text = nullptr;
    }
    if (named) {
      namePos = firstFree;
      named = false;
    }
    if (decimal) {
      DecimalValue(value);
      decimal = false;
    }
  }
  template <typename Rule>
  bool Through(Rule rule) {
    Write();
    rule();
    p = cur;
    sym = Scan::sym;
    return kStatementEnds.Has(sym);
  }
};

// The identifier of n characters at start when the store may not take it
// whole: longer than 255 characters, or near the store's end.
[[gnu::noinline]] void LongIdentifier(Cursor start, int n) {
  pending = nullptr;
  Text t = Begin();
  PutRun(t, start, n);
  End(t);
  // A text cut short is looked up as it was stored.
  Symbol word = Keyword(names + firstFree + 1, Byte(names[firstFree]));
  if (word != ident) {
    sym = word;
  } else {
    sym = ident;
    namePos = firstFree;
  }
  EndAt(start + n);
}

// ident = letter {letter | digit}.
// Entered with p at the letter. Identifiers that the store takes whole,
// nearly all of them, are read without a call; their text stays in the
// source until the store is looked at.
template <typename To>
[[gnu::always_inline]] inline bool Identifier(To& to, Cursor p) {
  Cursor start = p;
  // The two characters after the letter are looked at without a branch:
  // many names are that short, and where a loop would end is hard to foresee.
  const unsigned one = kIdentChar[p[1]];
  const unsigned two = one & kIdentChar[p[2]];
  int n = static_cast<int>(1 + one + two);
  if (two != 0) {
    while (kIdentChar[start[n]]) ++n;
  }
  p = start + n;
  if (n > storeRoom) return to.Through([=] { LongIdentifier(start, n); });
  if (MayBeWord(start, n)) {
    Symbol word = WordOf(start, n);
    if (word != ident) {
      to.IsText(word, start, p);
      return kStatementEnds.Has(word);
    }
  }
  to.IsText(ident, start, p);
  return false;
}

constexpr unsigned kZero = '0';

// The value of a digit or hexadecimal letter, 16 for any other character.
unsigned DigitValue(unsigned c) {
  if (c - kZero < 10) return c - kZero;
  unsigned letter = (c | 0x20u) - 'a';
  return letter < 6 ? letter + 10 : 16;
}

// The kind of a number's value.
std::int16_t KindOf(std::int32_t v, bool isHex) {
  if (v <= 127) return kShortInt;
  return (isHex && v < 65536) || v <= 32767 ? kInteger : kLongInt;
}

// The source text of the last number that is written as it stands.
Cursor numberStart = nullptr;
Cursor numberEnd = nullptr;

// The digits of a hexadecimal number from p on, in u; wide when they need
// more than 32 bits. Gives the character after them.
Cursor HexDigits(Cursor p, std::uint32_t& u, bool& wide) {
  u = 0;
  wide = false;
  for (unsigned d = DigitValue(*p); d < 16; d = DigitValue(*++p)) {
    wide = wide || u > 0x0FFFFFFFu;
    u = u * 16 + d;
  }
  return p;
}

// Active Oberon's hexadecimal number "0x" hexDigit {hexDigit}, from its
// first digit at p; written as it stands.
[[gnu::noinline]] void PrefixedHex(Cursor start, Cursor p) {
  std::uint32_t u = 0;
  bool wide = false;
  p = HexDigits(p, u, wide);
  sym = number;
  numberAsText = true;
  numberStart = start;
  numberEnd = p;
  radix = 16;
  intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
  longVal = static_cast<std::int32_t>(u);
  numKind = wide ? kLongInt : KindOf(longVal, true);
  EndAt(p);
}

// The attributes of the decimal integer u.
inline void DecimalValue(std::uint32_t u) {
  radix = 10;
  numberAsText = false;
  intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
  longVal = static_cast<std::int32_t>(u);
  numKind = KindOf(longVal, false);
}

// The decimal integer u, ending before p.
inline void Decimal(std::uint32_t u, Cursor p) {
  DecimalValue(u);
  EndAt(p);
}

// The number whose decimal digits from start up to p, of value u, go on
// with a character of kNumberGoesOn: read on from p.
[[gnu::noinline]] void NumberGoesOn(Cursor start, Cursor p, std::uint32_t u) {
  sym = number;
  if (*p == 'x') {
    if (p != start + 1 || *start != '0' || DigitValue(p[1]) >= 16) return Decimal(u, p);
    return PrefixedHex(start, p + 1);
  }
  if (*p == '.') {
    // A real number, unless a second point follows: its fraction and
    // scale factor are passed over, and it is written as it stands.
    numberAsText = p[1] != '.';
    if (numberAsText) {
      do ++p;
      while (IsDigit(*p));
      if (*p == 'E' || *p == 'D') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        while (IsDigit(*p)) ++p;
      }
      numberStart = start;
      numberEnd = p;
    }
    radix = 10;
    intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
    longVal = static_cast<std::int32_t>(u);
    numKind = KindOf(longVal, false);
    return EndAt(p);
  }
  // Hexadecimal: the digits again, in radix 16.
  bool wide = false;  // more than 32 bits of digits
  p = HexDigits(start, u, wide);
  const unsigned suffix = *p;
  const bool hasSuffix = suffix == 'H' || suffix == 'X' || suffix == 'L';
  if (hasSuffix) ++p;
  // A long number (suffix L) may have more digits than a value holds: it
  // is written as it stands.
  numberAsText = suffix == 'L';
  numberStart = start;
  numberEnd = p;
  radix = 16;
  intVal = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
  longVal = static_cast<std::int32_t>(u);
  numKind = suffix == 'X' ? kByteChar : suffix == 'L' ? kLongInt : KindOf(longVal, true);
  EndAt(p);
  if (!hasSuffix) return Error(LexError::hexWithoutSuffix);
  if (suffix == 'X' && wide) return Error(LexError::charTooLarge);
}

// number = digit {hexDigit} ("H" | "X" | "L") | digit {digit} | "0x" hexDigit {hexDigit}
//        | digit {digit} "." {digit} [("E" | "D") ["+" | "-"] {digit}].
// Entered with p at the first digit. The value wraps modulo 2^32. A number
// that is an error has its attributes, and ch stands after it, when the
// error is reported. A decimal integer, the usual number, is read here
// without a call; an x after it that does not make 0x is the next symbol's.
template <typename To>
[[gnu::always_inline]] inline bool Number(To& to, Cursor p) {
  Cursor start = p;
  std::uint32_t u = *p - kZero;
  for (unsigned d = *++p - kZero; d < 10; d = *++p - kZero) u = u * 10 + d;
  if (!kNumberGoesOn[*p]) {
    to.IsDecimal(u, p);
    return false;
  }
  return to.Through([=] { NumberGoesOn(start, p, u); });
}

// string = '"' {character} '"' | "'" {character} "'" | "$" {character} "$".
// Entered with p at the opening delimiter; leaves cur and ch after the
// closing one. A string may run over lines: each line end is one blank of
// its text, and an empty line one more. A string left open runs to the end
// of the text, whose blank ch then is.
[[gnu::noinline]] void String(Cursor p) {
  const unsigned delimiter = *p;
  Cursor run = ++p;
  while (*p != delimiter && !kStringStop[*p]) ++p;
  auto n = static_cast<int>(p - run);
  Text t{firstFree + 1 + n, n, false};
  if (*p == delimiter && n <= storeRoom) {
    // On one line, and the store takes it whole: the usual string. A
    // character constant writes only its own character over the text
    // before it, which must stand there first.
    if (n == 1) WritePending();
    pending = nullptr;
    MoveText(names + firstFree + 1, run, n);
    EndAt(p + 1);
  } else {
    WritePending();
    t = Begin();
    for (;;) {
      PutRun(t, run, static_cast<int>(p - run));
      if (*p == delimiter) {
        EndAt(p + 1);
        break;
      }
      if (*p == 0) {
        cur = p;
        ch = ' ';
        break;
      }
      if (IsLineEnd(p[-1])) Put(t, ' ', p);  // the line is empty
      Put(t, ' ', p);
      ++line;
      p += LineEndLength(p);
      run = p;
      while (*p != delimiter && !kStringStop[*p]) ++p;
    }
  }
  if (t.len == 1) {
    // A character constant, written back in hexadecimal like 41X; the
    // entry's text stays where it is, and nameEnd too.
    names[firstFree] = 1;
    sym = number;
    numKind = kByteChar;
    intVal = static_cast<std::int16_t>(Byte(names[firstFree + 1]));
    longVal = intVal;
    radix = 16;
  } else {
    End(t);
    sym = string;
    namePos = firstFree;
  }
}

// comment = "(*" {comment | character} "*)".
// Entered with p at the "(" that opens it; returns the position after the
// "*)" that closes it. The depth is counted, so any depth needs no stack.
[[gnu::noinline]] Cursor Comment(Cursor p) {
  commentLine = line;
  long depth = 1;
  p += 2;
  for (;;) {
    while (!kCommentStop[*p]) ++p;
    switch (*p) {
      case '(':
        if (p[1] == '*') {
          ++depth;
          ++p;
        }
        break;
      case '*':
        if (p[1] == ')') {
          ++p;
          if (--depth == 0) return p + 1;
        }
        break;
      case '\n':
        ++line;
        break;
      case '\r':
        if (p[1] != '\n') ++line;
        break;
      default:  // the end of the text
        cur = p;
        ch = '\0';
        Error(LexError::commentNotClosed);
        return p;
    }
    ++p;
  }
}

// pragma = "<*" {character} "*>".
// Entered with p at the "<" that opens it; returns the position after the
// "*>" that closes it. Pragmas do not nest.
[[gnu::noinline]] Cursor Pragma(Cursor p) {
  commentLine = line;
  ++pragmas;
  p += 2;
  for (;;) {
    while (!kCommentStop[*p]) ++p;
    switch (*p) {
      case '*':
        if (p[1] == '>') return p + 2;
        break;
      case '\n':
        ++line;
        break;
      case '\r':
        if (p[1] != '\n') ++line;
        break;
      case '(':
        break;
      default:  // the end of the text
        cur = p;
        ch = '\0';
        Error(LexError::commentNotClosed);
        return p;
    }
    ++p;
  }
}

// The steps of start-up after the store is allocated: no source, the store
// holding the keywords alone, sym eof.
void Start() {
  pending = nullptr;
  docFollowedUpTo = nullptr;
  line = 0;
  commentLine = 0;
  cur = kNoText.data() + 1;
  emptyLineEnd = nullptr;
  firstFree = 1;
  nameEnd = 1;
  // All of it, so that a store set up again after a run is the same as a new one.
  names = firstNames;
  storeSize = kNameStoreSize;
  storeLimit = nextLimit;
  std::memset(names, 0, static_cast<std::size_t>(storeSize));
  for (const Word& w : kWordsEntered) {
    Text t = Begin();
    PutRun(t, reinterpret_cast<Cursor>(w.text.data()), static_cast<int>(w.text.size()));
    End(t);
    firstFree = nameEnd;
  }
  FreeMoved();
  sym = eof;
}

// The words of Active Oberon's conditional compilation after "#".
constexpr std::array<std::string_view, 4> kDirectives = {"IF", "ELSIF", "ELSE", "END"};

// The length of the directive's word after the "#" at p, or 0 when p
// holds no directive: "#" and the word in capitals, with no name
// character after it.
int DirectiveLength(Cursor p) {
  if (p[1] != 'I' && p[1] != 'E') return 0;  // the "#" of a comparison
  for (std::string_view word : kDirectives) {
    if (std::memcmp(p + 1, word.data(), word.size()) == 0 &&
        !kIdentChar[p[1 + word.size()]]) {
      return static_cast<int>(word.size());
    }
  }
  return 0;
}

// directive = "#" (IF | ELSIF) {character} THEN | "#" (ELSE | END).
// Entered with p at the "#"; returns the position after the directive.
// Every branch is read, so the directive itself is passed over like a
// comment; its condition runs to the word THEN.
Cursor Directive(Cursor p) {
  ++pragmas;
  const int n = DirectiveLength(p);
  const bool condition = n == 2 || n == 5;  // IF or ELSIF
  p += 1 + n;
  while (condition) {
    const unsigned c = *p;
    if (c == 0) break;  // the end of the text
    if (IsLetter(c)) {
      Cursor word = p;
      while (kIdentChar[*p]) ++p;
      if (p - word == 4 && std::memcmp(word, "THEN", 4) == 0) break;
      continue;
    }
    if (IsLineEnd(c) && (c == '\n' || p[1] != '\n')) ++line;  // CR LF counts at its LF
    ++p;
  }
  return p;
}

// Passes over the comment, pragma or directive at p, and the blanks,
// comments, pragmas and directives after it, then reads the symbol after
// them: NextSymbol meets none of them then.
[[gnu::noinline]] void CommentThenSymbol(Cursor p) {
  unsigned k = 0;
  Cursor first = nullptr, firstEnd = nullptr, last = nullptr, lastEnd = nullptr;
  for (;;) {
    Cursor end = nullptr;
    if (*p == '(') {
      end = Comment(p);
      if (p[2] == '*' && p[3] != ')') {
        if (first == nullptr) {
          first = p;
          firstEnd = end;
        }
        last = p;
        lastEnd = end;
      }
    } else {
      end = *p == '<' ? Pragma(p) : Directive(p);
    }
    p = PastBlanks(end, k);
    if (!(p[1] == '*' && (*p == '(' || *p == '<')) &&
        !(*p == '#' && DirectiveLength(p) != 0)) {
      break;
    }
  }
  EndAt(p);
  NextSymbol();
  if (last != nullptr) {
    firstDoc = first;
    firstDocEnd = firstEnd;
    lastDoc = last;
    lastDocEnd = lastEnd;
    docFollowedUpTo = cur;
  }
}

// eof at the NUL that ends the text, p. At the blank that NextChar hands
// out there, the end is read once more, one line on.
[[gnu::noinline]] void EndOfText(Cursor p) {
  if (p == cur && ch != '\0') ++line;
  sym = eof;
  EndAt(p);
}

// The symbol after the blanks that follow the last one; whether it ends a
// statement.
template <typename To>
[[gnu::always_inline]] inline bool Read(To& to) {
  unsigned k = 0;
  Cursor p = PastBlanks(to.From(), k);
  if (k == kLetter) return Identifier(to, p);
  if (k < kLetter) {
    to.Is(static_cast<Symbol>(k), p + 1);
    return false;
  }
  switch (k) {
    case kDigit:
      return Number(to, p);
    case kEnds:
      to.Is(kOperators.alone[*p], p + 1);
      return true;
    case kPair:
      if (p[1] == Byte(kOperators.second[*p])) {
        to.Is(kOperators.both[*p], p + 2);
        return false;
      }
      if (*p == '<' && p[1] == '*') return to.Through([=] { CommentThenSymbol(p); });
      to.Is(kOperators.alone[*p], p + 1);
      return false;
    case kParen:
      if (p[1] == '*') return to.Through([=] { CommentThenSymbol(p); });
      to.Is(lparen, p + 1);
      return false;
    case kQuote:
      if (*p == '#') {
        if (DirectiveLength(p) != 0) return to.Through([=] { CommentThenSymbol(p); });
        to.Is(neq, p + 1);
        return false;
      }
      // After a name or a closing bracket "$" is Component Pascal's
      // operator (name$, the string in an array), no string's start.
      if (*p == '$' &&
          (to.Last() == ident || to.Last() == rparen || to.Last() == rbrak)) {
        to.Is(null, p + 1);
        return false;
      }
      return to.Through([=] { String(p); });
    default:
      return to.Through([=] { EndOfText(p); });
  }
}

// The end of a construct passed with a machine: the state as the symbols
// read have left it.
bool Ended(Passed& passed) {
  passed.Write();
  return true;
}

// A machine gave up: back at the construct's first symbol. What the symbols
// read since wrote beyond what Rewind restores is made again when the
// reader's rules read them.
bool GiveUp(const Mark& start) {
  Rewind(start);
  return false;
}

}  // namespace

void Init() {
  if (initialised) return;
  initialised = true;
  LIO::Init();
  errorHandler = HaltOnError;
  firstNames = static_cast<char*>(Runtime::Allocate(kNameStoreSize + 8, 1));
  Start();
}

void Reset() {
  Init();
  if (source != nullptr) LIO::Close(source);
  readError = 0;
  // The heap may be given back after a reset: the buffer is no longer ours.
  buffer = nullptr;
  capacity = 0;
  ch = '\0';
  numKind = intVal = radix = 0;
  namePos = 0;
  longVal = 0;
  numberAsText = false;
  pragmas = 0;
  Start();
}

void OpenSource(const char* name) {
  WritePending();  // its text is in the buffer that the source is read into
  line = 0;
  readError = 0;
  std::int16_t res = 1;
  LIO::Open(name, source, res);
  if (res != 0) Error(LexError::cannotOpen);
  std::size_t n = 0;
  if (res == 0) {
    // A module saved by an Oberon system is read from its text on.
    LIO::SkipTextHeader(source);
    n = ReadSource();
  } else {
    Reserve(1, 0);
  }
  Prepare(buffer + 1, n);
  line = 1;
  StartLine(reinterpret_cast<Cursor>(buffer + 1));
}

std::int16_t CloseSource() {
  if (source != nullptr) LIO::Close(source);
  cur = kNoText.data() + 1;
  emptyLineEnd = nullptr;
  return readError;
}

std::int16_t SourceHandle() {
  return source != nullptr ? source->handle : 0;
}

void NextChar() {
  Cursor p = cur;
  const unsigned c = *p;
  if (c == 0) {
    // The end does not stick: a blank, then the end again, one line on.
    if (ch == '\0') {
      ch = ' ';
    } else {
      ++line;
      ch = '\0';
    }
  } else if (!IsLineEnd(c)) {
    // The text ends in a line end, so within a line another byte follows.
    cur = ++p;
    ch = kShown[*p];
  } else if (p == emptyLineEnd) {
    emptyLineEnd = nullptr;  // now the blank of its end
  } else {
    ++line;
    StartLine(p + LineEndLength(p));
  }
}

void NextSymbol() {
  Made made;
  Read(made);
}

void PassStatement() {
  Passed passed{cur, sym};
  while (!Read(passed)) {
  }
  passed.Write();
}

bool PassWith(const Machine& machine) {
  const Mark start = MarkHere();
  struct Open {
    std::uint8_t kind;
    std::uint8_t back;
  };
  std::array<Open, Machine::kDepth> open;
  int depth = 0;
  Passed passed{cur, sym};
  std::size_t state = machine.start;
  for (;;) {
    const Machine::Step step =
        machine.steps[state][static_cast<std::uint16_t>(passed.sym)];
    if (step.op == Machine::kGo) [[likely]] {
      state = step.to;
    } else {
      switch (step.op) {
        case Machine::kOpen:
          if (depth == Machine::kDepth) return GiveUp(start);
          open[depth++] = {step.arg, step.back};
          state = step.to;
          break;
        case Machine::kClose:
          if (depth == 0) return Ended(passed);
          if ((step.arg >> open[depth - 1].kind & 1) == 0) return GiveUp(start);
          state = open[--depth].back;
          break;
        case Machine::kNext:
          if (depth == 0) return Ended(passed);
          if ((step.arg >> open[depth - 1].kind & 1) == 0) return GiveUp(start);
          state = step.to;
          break;
        case Machine::kEnd:
          if (depth == 0) return Ended(passed);
          return GiveUp(start);
        default:
          return GiveUp(start);
      }
    }
    Read(passed);
  }
}

std::string_view DocComment(bool first) {
  if (docFollowedUpTo == nullptr || docFollowedUpTo != cur) return {};
  Cursor start = first ? firstDoc : lastDoc;
  Cursor end = first ? firstDocEnd : lastDocEnd;
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}

void CopyName(Position position, std::span<char> text) {
  if (text.empty()) return;
  WritePending();
  std::size_t n = 0;
  if (position > 0 && position < storeSize && names != nullptr) {
    n = Byte(names[position]);
    n = std::min({n, std::size_t{254}, text.size() - 1,
                  static_cast<std::size_t>(storeSize - 1 - position)});
    std::memcpy(text.data(), names + position + 1, n);
  }
  text[n] = '\0';
}

bool detail::StoredNameIs(Position position, std::string_view text) {
  if (position <= 0 || position >= storeSize || names == nullptr) return text.empty();
  std::size_t n = Byte(names[position]);
  return n == text.size() && n < static_cast<std::size_t>(storeSize - 1 - position) &&
         std::memcmp(names + position + 1, text.data(), n) == 0;
}

std::string_view detail::StoredName(Position position) {
  if (position <= 0 || position >= storeSize || names == nullptr) return {};
  std::size_t n = Byte(names[position]);
  if (n >= static_cast<std::size_t>(storeSize - 1 - position)) return {};
  return {names + position + 1, n};
}

void KeepName() {
  WritePending();
  firstFree = nameEnd;
  FreeMoved();
}

char NullChar() {
  return sym == null ? static_cast<char>(cur[-1]) : '\0';
}

void SetNameStoreLimit(Position bytes) {
  nextLimit = std::max(bytes, kNameStoreSize);
}

Position NameStoreLimit() {
  return storeLimit;
}

void CopyNumber(std::span<char> text) {
  if (text.empty()) return;
  std::size_t n = numberAsText ? static_cast<std::size_t>(numberEnd - numberStart) : 0;
  n = std::min(n, text.size() - 1);
  if (n > 0) std::memcpy(text.data(), numberStart, n);
  text[n] = '\0';
}

Mark MarkHere() {
  return {cur, emptyLineEnd, line, ch, sym};
}

void Rewind(const Mark& mark) {
  cur = mark.at;
  emptyLineEnd = mark.emptyLineEnd;
  line = mark.line;
  ch = mark.ch;
  sym = mark.sym;
}

std::span<const char> NameStore() {
  if (names != nullptr) WritePending();
  return {names, names != nullptr ? static_cast<std::size_t>(storeSize) : 0};
}

}  // namespace Scan
