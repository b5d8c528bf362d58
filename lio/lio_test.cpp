#include "lio/lio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "tests/support/oberon_text.h"
#include "tests/support/tempdir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Every line ReadLine hands out with capacity cap, up to the first empty text.
std::vector<std::string> LinesOnce(const std::string& path, std::size_t cap,
                                   std::vector<bool>* ended) {
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), f, res);
  EXPECT_EQ(res, 0);
  std::vector<std::string> lines;
  std::vector<char> s(cap);
  for (;;) {
    LIO::ReadLine(f, s);
    if (s[0] == '\0') break;
    lines.emplace_back(s.data());
    if (ended != nullptr) ended->push_back(f->lineEnded);
  }
  // The end repeats.
  LIO::ReadLine(f, s);
  EXPECT_EQ(s[0], '\0');
  LIO::Close(f);
  EXPECT_EQ(f, nullptr);
  return lines;
}

std::vector<std::string> Lines(const std::string& path, std::size_t cap = 256,
                               std::vector<bool>* ended = nullptr) {
  return LinesOnce(path, cap, ended);
}

using V = std::vector<std::string>;

TEST(LIO, EachKindOfLineEndEndsALine) {
  TempDir dir;
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\ncd\n", {"ab", "cd"}},
      {"ab\rcd\r", {"ab", "cd"}},
      {"ab\r\rcd", {"ab", " ", "cd"}},
      {"ab\n\r\ncd", {"ab", " ", "cd"}},
      {"\r\n\r\n", {" ", " "}},
      {"last", {"last"}},
      {"ab\r", {"ab"}},
      {"", {}},
      {"a\0b\n", {"a"}},  // a NUL is handed out; the caller's text ends there
  };
  for (const auto& c : cases) {
    auto lines = Lines(dir.Write("f", c.bytes));
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(LIO, LineEndsAcrossBlockBoundaries) {
  TempDir dir;
  for (std::string end : {"\r\n", "\n", "\r"}) {
    // Put the line end's first byte as the last byte of the first block.
    std::string text;
    while (text.size() < 4095 - 100) text += std::string(99, 'x') + "\n";
    text += std::string(4095 - text.size(), 'y');
    std::string bytes = text + end + "next" + end;
    auto lines = Lines(dir.Write("f", bytes), 4096);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "next") << end.size();
    EXPECT_EQ(lines[lines.size() - 2], std::string(4095 - (lines.size() - 2) * 100, 'y'));
  }
}

TEST(LIO, LongLinesComeInPieces) {
  TempDir dir;
  std::vector<bool> ended;
  auto lines = Lines(dir.Write("f", std::string(600, 'a') + "\r\nb\r\n"), 256, &ended);
  EXPECT_EQ(lines,
            (V{std::string(255, 'a'), std::string(255, 'a'), std::string(90, 'a'), "b"}));
  EXPECT_EQ(ended, (std::vector<bool>{false, false, true, true}));
  // A line of exactly cap - 1 characters: its line end comes as an empty line.
  ended.clear();
  lines = Lines(dir.Write("f", std::string(255, 'c') + "\r\nd"), 256, &ended);
  EXPECT_EQ(lines, (V{std::string(255, 'c'), " ", "d"}));
  EXPECT_EQ(ended, (std::vector<bool>{false, true, true}));
}

// The length ReadLine returns is that of the text up to its first NUL, for
// lines and NUL bytes at every offset around the 16-byte steps of the copy,
// near the block's end and the array's end.
void CheckLengths() {
  TempDir dir;
  std::string bytes;
  std::vector<std::pair<std::string, std::size_t>> want;  // each line's text and length
  for (std::size_t n = 0; n < 70; ++n) {
    std::string line;
    for (std::size_t k = 0; k < n; ++k) line += static_cast<char>('a' + k % 26);
    bytes += line + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r");
    want.emplace_back(n == 0 ? " " : line, n == 0 ? 1 : n);
    for (std::size_t z = 0; z < n; z += 5) {
      std::string withZero = line;
      withZero[z] = '\0';
      bytes += withZero + "\n";
      want.emplace_back(line.substr(0, z), z);
    }
  }
  while (bytes.size() < 9000) {  // across blocks: the same again
    std::string again = bytes;
    bytes += again;
    auto copy = want;
    want.insert(want.end(), copy.begin(), copy.end());
  }
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(dir.Write("f", bytes).c_str(), f, res);
  std::array<char, 256> s{};
  for (std::size_t k = 0; k < want.size(); ++k) {
    std::size_t n = LIO::ReadLine(f, s);
    ASSERT_EQ(n, want[k].second) << k;
    ASSERT_EQ(std::string(s.data()), want[k].first) << k;
  }
  EXPECT_EQ(LIO::ReadLine(f, s), 0u);
  LIO::Close(f);

  // Pieces of a long line fill the array (and when the last one does, the
  // line end comes as a blank); small arrays take the same way.
  for (std::size_t cap : {2u, 3u, 17u, 18u, 33u, 256u}) {
    LIO::Open(dir.Write("f", std::string(300, 'x') + "\r\ny").c_str(), f, res);
    std::vector<char> t(cap);
    std::string all;
    for (std::size_t n = LIO::ReadLine(f, t); n != 0 && t[0] != 'y';
         n = LIO::ReadLine(f, t)) {
      EXPECT_EQ(n, std::string(t.data()).size()) << cap;
      all += t.data();
    }
    EXPECT_EQ(all, std::string(300, 'x') + (300 % (cap - 1) == 0 ? " " : "")) << cap;
    LIO::Close(f);
  }
}

TEST(LIO, ReadLineGivesTheTextsLengthUpToItsFirstZero) {
  CheckLengths();
}

TEST(LIO, ReadLineOnWriterOrTinyArrayConsumesNothing) {
  TempDir dir;
  std::string path = dir.Write("f", "abc\n");
  LIO::File f = nullptr;
  std::int16_t res;
  LIO::Open(path.c_str(), f, res);
  std::array<char, 1> one{'x'};
  EXPECT_EQ(LIO::ReadLine(f, one), 0u);
  EXPECT_EQ(one[0], '\0');
  std::array<char, 8> s{};
  LIO::ReadLine(f, s);
  EXPECT_STREQ(s.data(), "abc");
  LIO::Close(f);

  LIO::Create((dir / "w").c_str(), f, res);
  s[0] = 'x';
  LIO::ReadLine(f, s);
  EXPECT_EQ(s[0], '\0');
  LIO::Close(f);
}

std::string Written(void (*write)(LIO::File)) {
  TempDir dir;
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Create((dir / "out").c_str(), f, res);
  EXPECT_EQ(res, 0);
  write(f);
  EXPECT_EQ(LIO::Close(f), 0);
  return ReadFile(dir / "out");
}

TEST(LIO, WriteLnCarriesTheIndentation) {
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::WriteString(f, "ab");
              LIO::IndentHere(f);
              EXPECT_EQ(f->indent, 2);
              LIO::WriteLn(f);
              EXPECT_EQ(f->column, 2);
              LIO::WriteString(f, "cd");
              LIO::SetIndent(f, 4);
              LIO::WriteLn(f);
              EXPECT_EQ(f->column, 4);
              LIO::SetIndent(f, -3);
              LIO::WriteLn(f);
              EXPECT_EQ(f->column, 0);
            }),
            "ab\r\n  cd\r\n    \r\n");
  // An indentation beyond 255 is written whole.
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::SetIndent(f, 300);
              LIO::WriteLn(f);
              EXPECT_EQ(f->column, 300);
              LIO::WriteChar(f, 'x');
            }),
            "\r\n" + std::string(300, ' ') + "x\r\n");
}

TEST(LIO, CloseEndsTheLastLine) {
  EXPECT_EQ(Written([](LIO::File f) { LIO::WriteString(f, "text"); }), "text\r\n");
  EXPECT_EQ(Written([](LIO::File f) { LIO::WriteLn(f); }), "\r\n");
  // Indentation blanks waiting at the end get a line end, not more blanks.
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::SetIndent(f, 3);
              LIO::WriteLn(f);
            }),
            "\r\n   \r\n");
  EXPECT_EQ(Written([](LIO::File) {}), "");
}

// A file in memory gets the same bytes a file on disk would; Written counts
// what waits in the buffer too; Abandon drops the line begun.
TEST(LIO, MemoryFilesCountTheirBytesAndAbandonDropsTheLineBegun) {
  std::string text = "old";
  LIO::File f = nullptr;
  LIO::CreateInMemory(text, f);
  EXPECT_EQ(text, "");
  LIO::WriteString(f, "ab");
  EXPECT_EQ(LIO::Written(f), 2u);
  LIO::SetIndent(f, 2);
  LIO::WriteLn(f);
  EXPECT_EQ(text, "ab\r\n");  // a line end hands the bytes on
  EXPECT_EQ(LIO::Written(f), 6u);
  LIO::WriteString(f, "c");
  EXPECT_EQ(LIO::Close(f), 0);
  EXPECT_EQ(text, "ab\r\n  c\r\n");
  EXPECT_EQ(f, nullptr);

  TempDir dir;
  std::string name = dir / "cut.txt";
  std::int16_t res = 1;
  LIO::Create(name.c_str(), f, res);
  ASSERT_EQ(res, 0);
  LIO::WriteString(f, "whole");
  LIO::WriteLn(f);
  LIO::WriteString(f, "begun");
  LIO::Abandon(f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(ReadFile(name), "whole\r\n");
}

TEST(LIO, WriteCharOfZeroWritesNothing) {
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::WriteChar(f, '\0');
              EXPECT_EQ(f->column, 0);
              LIO::WriteString(f, std::string_view("a\0b", 3));
            }),
            "a\r\n");
}

TEST(LIO, LongTextsPassTheBufferWhole) {
  std::string text;
  for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i % 26);
  static std::string shared;
  shared = text;
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::WriteString(f, "12");
              LIO::WriteString(f, shared);
            }),
            "12" + text + "\r\n");
  // A line end when all 4096 bytes are taken goes into the room behind.
  EXPECT_EQ(Written([](LIO::File f) {
              LIO::WriteString(f, std::string(4096, 'z'));
              LIO::WriteLn(f);
            }),
            std::string(4096, 'z') + "\r\n");
}

TEST(LIO, Numbers) {
  struct Case {
    std::int32_t x;
    const char* dec;
    const char* hex;
  } cases[] = {
      {0, "0", "0000H"},
      {10, "10", "000AH"},
      {255, "255", "00FFH"},
      {2560, "2560", "0A00H"},
      {40960, "40960", "0A000H"},
      {65536, "65536", "00010000H"},
      {-1, "-1", "0FFFFFFFFH"},
      {-45, "-45", "0FFFFFFD3H"},
      {INT32_MAX, "2147483647", "7FFFFFFFH"},
      {INT32_MIN, "-2147483648", "80000000H"},
  };
  static const Case* current;
  for (const auto& c : cases) {
    current = &c;
    EXPECT_EQ(Written([](LIO::File f) { LIO::WriteInt(f, current->x); }),
              std::string(c.dec) + "\r\n");
    EXPECT_EQ(Written([](LIO::File f) { LIO::WriteHex(f, current->x); }),
              std::string(c.hex) + "\r\n");
  }
}

// A file's time, as the system keeps it, comes out in local time to the
// minute; also past 2043, where the DOS date word's top bit is set.
TEST(LIO, GetDateGivesTheFilesModificationTime) {
  TempDir dir;
  for (auto [year, month, day, hour, minute] :
       {std::array<int, 5>{2001, 9, 1, 15, 32}, std::array<int, 5>{2044, 2, 3, 0, 0}}) {
    std::string name = dir.Write("f", "x");
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 14;
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    std::array<timespec, 2> times{timespec{t, 0}, timespec{t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times.data(), 0), 0);
    LIO::File f = nullptr;
    std::int16_t res = 1;
    LIO::Open(name.c_str(), f, res);
    ASSERT_EQ(res, 0);
    std::int16_t y = 0, mo = 0, d = 0, h = 0, mi = 0;
    LIO::GetDate(y, mo, d, h, mi, f);
    LIO::Close(f);
    EXPECT_EQ((std::array<int, 5>{y, mo, d, h, mi}),
              (std::array<int, 5>{year, month, day, hour, minute}));
  }
}

TEST(LIO, AFailedWriteIsReportedByClose) {
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Create("/dev/full", f, res);
  ASSERT_EQ(res, 0);
  LIO::WriteString(f, "lost");
  LIO::WriteLn(f);
  EXPECT_EQ(LIO::Close(f), -ENOSPC);
}

TEST(LIO, AFailedOpenGivesARecordWithHandleZero) {
  TempDir dir;
  LIO::File f = nullptr;
  std::int16_t res = 0;
  LIO::Open((dir / "missing").c_str(), f, res);
  EXPECT_EQ(res, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->handle, 0);
  std::array<char, 16> s{'x'};
  LIO::ReadLine(f, s);
  EXPECT_EQ(s[0], '\0');
  EXPECT_EQ(LIO::Close(f), 0);

  LIO::Create((dir / "no/such/dir").c_str(), f, res);
  EXPECT_EQ(res, 1);
  EXPECT_TRUE(f->forWriting);
  LIO::WriteString(f, "x");
  EXPECT_NE(LIO::Close(f), 0);
}

}  // namespace

namespace {

using oberontest::Document;
using oberontest::Le32;
using oberontest::OText;

// The text that reading the file hands out, lines ended by CR; skip: pass
// over an Oberon text's header first, and report what SkipTextHeader said.
std::string ReadAll(const std::string& path, bool skip, bool* skipped = nullptr) {
  std::string all;
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), f, res);
  EXPECT_EQ(res, 0);
  bool did = skip && LIO::SkipTextHeader(f);
  if (skipped != nullptr) *skipped = did;
  std::array<char, 256> s{};
  while (LIO::ReadLine(f, s), s[0] != '\0') {
    all += s.data();
    if (f->lineEnded) all += '\r';
  }
  LIO::ReadLine(f, s);
  EXPECT_EQ(s[0], '\0');  // the end repeats
  LIO::Close(f);
  return all;
}

// The bytes that reading the file hands out after SkipTextHeader, and
// those that the reader of a file held whole gives for its bytes: the two
// must be the same.
std::string Streamed(const std::string& path) {
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), f, res);
  EXPECT_EQ(res, 0);
  LIO::SkipTextHeader(f);
  std::string all;
  std::array<char, 1000> s{};
  for (std::size_t n = 0; (n = LIO::ReadBytes(f, s)) > 0;) all.append(s.data(), n);
  LIO::Close(f);
  return all;
}
std::string InMemory(const std::string& bytes) {
  LIO::TextInMemory t = LIO::ReadText(bytes);
  if (t.rebuilt) return {t.text.begin(), t.text.end()};
  return bytes.substr(t.oberon ? t.from : 0);
}

// Read as the module: the plain text the file stands for.
std::string AsPlain(const TempDir& dir, const std::string& bytes) {
  return ReadAll(dir.Write("plain", bytes), false);
}

// Folds nested depth deep, each hiding the next; the innermost holds x.
OText Nest(int depth) {
  OText t = OText().Piece("x;\r");
  for (int i = 0; i < depth; ++i) t = OText().Piece("d;\r").Collapsed(t, "Label");
  return t;
}
std::string NestRead(int depth) {
  return depth == 0 ? "x;\r" : "d;\r\x1c" + NestRead(depth - 1) + "\x1c";
}

TEST(LIO, CollapsedFoldsReadWithTheirHiddenText) {
  TempDir dir;
  const OText one = OText()
                        .Piece("MODULE M;\r")
                        .Collapsed(OText().Piece("CONST a* = 1;\r"), "Documentation")
                        .Piece("\rEND M.\r");
  const std::string oneRead =
      "MODULE M;\r\x1c"
      "CONST a* = 1;\r\x1c\rEND M.\r";
  OText inner = OText().Piece("TYPE T* = INTEGER;\r");
  OText middle = OText()
                     .Piece("CONST a* = 1;\r")
                     .Collapsed(inner, "Types")
                     .Piece("VAR v*: T;\r", "Syntax10b.Scn.Fnt");
  // The last fold of a hidden text may have its right end outside: its
  // label runs to the end of that text.
  OText open =
      OText().Piece("A;\r").Fold('\0' + OText().Piece("B;\r").Text()).Piece("lost");
  // Other elements stand as 0x1C; in a label they go with it.
  OText label = OText()
                    .Fold('\0' + inner.Text())
                    .Piece("Doc")
                    .Element("StampElems", "Alloc", "\x05stamp");
  label.Piece("more").Fold("\x01").Element("StampElems", "Alloc", "x").Piece("\r");
  std::string big;
  for (int i = 0; i < 300; ++i)
    big += "CONST c" + std::to_string(i) + "* = " + std::to_string(i) + ";\r";
  struct Case {
    const char* name;
    std::string file, read;
  } cases[] = {
      {"one fold", one.File(), oneRead},
      {"tag 01 F0", std::string("\x01\xF0", 2) + one.Text(), oneRead},
      {"nested",
       OText()
           .Element("StampElems", "Alloc", "\x05stamp")
           .Piece("MODULE M;\r")
           .Collapsed(middle, "Declarations")
           .Element("StampElems", "Alloc", "")
           .Piece("\rEND M.\r")
           .File(),
       "\x1cMODULE M;\r\x1c"
       "CONST a* = 1;\r\x1c"
       "TYPE T* = INTEGER;\r\x1c"
       "VAR v*: T;\r\x1c\x1c\rEND M.\r"},
      {"label with elements", label.File(),
       "\x1c"
       "TYPE T* = INTEGER;\r\x1c\x1c\r"},
      {"right end outside",
       OText().Piece("M\r").Collapsed(open, "L").Piece("\rE\r").File(),
       "M\r\x1c"
       "A;\r\x1c"
       "B;\r\x1c\rE\r"},
      {"right end of an expanded fold's kind",
       OText().Fold('\0' + inner.Text()).Piece("Label").Fold("\x02").Piece("\r").File(),
       "\x1c"
       "TYPE T* = INTEGER;\r\x1c\r"},
      {"empty hidden text",
       OText()
           .Piece("M\r")
           .Fold("\x04")
           .Piece("Nothing")
           .Fold("\x01")
           .Piece("E\r")
           .File(),
       "M\r\x1c\x1c"
       "E\r"},
      {"an expanded fold inside",
       OText().Expanded("A;\r", "Label").Collapsed(OText().Piece("B;\r"), "C").File(),
       "\x1c"
       "A;\r\x1c\x1c"
       "B;\r\x1c"},
      {"what follows the body", one.File() + "after\rthe body",
       oneRead + "after\rthe body\r"},
      {"nested 64 deep", Nest(64).File(), NestRead(64)},
      {"document", Document(one.File()), oneRead},
      {"document, tag 01 F0", Document(std::string("\x01\xF0", 2) + one.Text()), oneRead},
      // Across blocks: a header of several blocks, a body of several, a label
      // longer than a block, and what follows the body.
      {"long hidden text", OText().Piece("M\r").Collapsed(OText().Piece(big), "L").File(),
       "M\r\x1c" + big + "\x1c\r"},
      {"long body",
       OText().Piece(big)
               .Collapsed(OText().Piece("H\r"), std::string(9000, 'l'))
               .Piece(big)
               .File() +
           big,
       big + "\x1cH\r\x1c" + big + big},
  };
  for (const auto& c : cases) {
    bool skipped = false;
    std::string path = dir.Write("f", c.file);
    EXPECT_EQ(ReadAll(path, true, &skipped), AsPlain(dir, c.read)) << c.name;
    EXPECT_TRUE(skipped) << c.name;
    EXPECT_TRUE(LIO::ReadText(c.file).rebuilt) << c.name;
    EXPECT_EQ(InMemory(c.file), Streamed(path)) << c.name;
  }
}

TEST(LIO, TextsWithoutCollapsedFoldsReadTheirBodyAsItStands) {
  TempDir dir;
  const OText expanded = OText()
                             .Piece("MODULE M;\r")
                             .Expanded("CONST a* = 1;\r", "Constants")
                             .Piece("END M.\r");
  const OText damaged = OText()
                            .Piece("MODULE M;\r")
                            .Collapsed(OText().Piece("CONST a* = 1;\r"), "Documentation")
                            .Piece("\rEND M.\r");
  // Each damaged header adds its runs (and a byte for an element) to the
  // text with a collapsed fold.
  auto with = [&](const std::string& runs, std::string body = "") {
    OText t = damaged;
    t.runs += runs;
    t.body += body;
    return t;
  };
  const std::string run = std::string("\x01\x0f\0", 3);  // font, colour, offset
  const std::string frame = Le32(1) + Le32(1);           // an element's width and height
  std::string file = damaged.File();
  std::size_t lengthAt = 2 + 4 + damaged.runs.size() + 1;  // the body's length
  std::string wrongTotal = file;
  wrongTotal.replace(lengthAt, 4,
                     Le32(static_cast<std::uint32_t>(damaged.body.size() - 1)));
  std::string pastTheFile = file;
  pastTheFile.replace(lengthAt, 4,
                      Le32(static_cast<std::uint32_t>(damaged.body.size() + 1)));
  std::string hidden = OText().Piece("CONST a* = 1;\r").Text();
  std::size_t hiddenAt = file.find(hidden);
  std::string hiddenTooLong = file, hiddenTooShort = file;
  hiddenTooLong.replace(hiddenAt, 4, Le32(static_cast<std::uint32_t>(hidden.size() + 3)));
  hiddenTooShort.replace(hiddenAt, 4, Le32(10));
  struct Case {
    const char* name;
    std::string file, body;
  } cases[] = {
      {"expanded fold, and what follows", expanded.File() + "after\r",
       expanded.body + "after\r"},
      {"no fold", OText().Piece("MODULE M;\r").Element("StampElems", "Alloc", "s").File(),
       "MODULE M;\r\x1c"},
      {"body's length too short", wrongTotal, damaged.body},
      {"body past the file's end", pastTheFile, damaged.body},
      {"hidden text longer than its element", hiddenTooLong, damaged.body},
      {"hidden text shorter than its frame", hiddenTooShort, damaged.body},
      {"element number never introduced",
       with(run + Le32(0) + frame + "\x03" + std::string("StampElems\0Alloc\0", 17) +
                run + Le32(0) + frame + "\x02",
            "\x1c\x1c")
           .File(),
       damaged.body + "\x1c\x1c"},
      {"element data past the run list",
       with(run + Le32(static_cast<std::uint32_t>(-100)) + frame + "\x01", "\x1c").File(),
       damaged.body + "\x1c"},
      {"font name without its 0X",
       with("\x03"
            "Font")
           .File(),
       damaged.body},
      {"runs ending before the body", with(std::string("\0\0", 2)).File(), damaged.body},
      {"fold without data", with(run + Le32(0) + frame + "\x01", "\x1c").File(),
       damaged.body + "\x1c"},
      {"nested 65 deep", Nest(65).File(), Nest(65).body},
  };
  for (const auto& c : cases) {
    bool skipped = false;
    std::string path = dir.Write("f", c.file);
    EXPECT_EQ(ReadAll(path, true, &skipped), AsPlain(dir, c.body)) << c.name;
    EXPECT_TRUE(skipped) << c.name;
    LIO::TextInMemory t = LIO::ReadText(c.file);
    EXPECT_TRUE(t.oberon && !t.rebuilt) << c.name;
    EXPECT_EQ(InMemory(c.file), Streamed(path)) << c.name;
  }
  // A document without a text within reach is no text: it is read from its
  // start.
  const std::string far = Document(std::string(600, ' ') + damaged.File());
  EXPECT_FALSE(LIO::ReadText(far).oberon);
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(dir.Write("f", far).c_str(), f, res);
  EXPECT_FALSE(LIO::SkipTextHeader(f));
  std::array<char, 256> s{};
  LIO::ReadLine(f, s);
  EXPECT_STREQ(s.data(), "\xF7\x07TextDocs.NewDoc");
  LIO::Close(f);
}

TEST(LIO, AnOberonTextHeaderIsPassedOver) {
  TempDir dir;
  struct Case {
    std::string bytes;
    bool skipped;
    std::string firstLine;
  } cases[] = {
      {"\xF0\x01" + Le32(8) + "xyMODULE A;\r", true, "MODULE A;"},
      {std::string("\x01\xF0", 2) + Le32(7) + "zB\r", true, "B"},
      {"\xF0\x01" + Le32(6) + "C\r", true, "C"},
      {"\xF0\x01" + Le32(6), true, ""},  // a header and no text
      {"\xF0\x01" + Le32(6000) + std::string(5994, '\0') + "D\r", true, "D"},
      {"\xF0\x01" + Le32(11) + "E\r", false, "\xF0\x01\x0B"},  // longer than the file
      {"\xF0\x01" + Le32(5) + "F\r", false, "\xF0\x01\x05"},   // shorter than its own tag
      {"\xF0\x02" + Le32(6) + "G\r", false, "\xF0\x02\x06"},
      {"\xF0\x01\x06", false, "\xF0\x01\x06"},
      {"plain\r\n", false, "plain"},
  };
  for (const auto& c : cases) {
    std::string path = dir.Write("f", c.bytes);
    LIO::File f = nullptr;
    std::int16_t res = 1;
    LIO::Open(path.c_str(), f, res);
    EXPECT_EQ(LIO::SkipTextHeader(f), c.skipped) << testing::PrintToString(c.bytes);
    std::array<char, 256> s{};
    LIO::ReadLine(f, s);
    EXPECT_EQ(std::string(s.data()), c.firstLine) << testing::PrintToString(c.bytes);
    LIO::Close(f);
    EXPECT_EQ(LIO::ReadText(c.bytes).oberon, c.skipped)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(InMemory(c.bytes), Streamed(path)) << testing::PrintToString(c.bytes);
  }
  // Only a file just opened: one that has been read from stays where it is.
  std::string path = dir.Write("f", "\xF0\x01" + Le32(7) + "zH\r");
  LIO::File f = nullptr;
  std::int16_t res = 1;
  LIO::Open(path.c_str(), f, res);
  std::array<char, 4> s{};
  LIO::ReadLine(f, s);
  EXPECT_FALSE(LIO::SkipTextHeader(f));
  LIO::Close(f);
}

}  // namespace
