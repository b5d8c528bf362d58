// Buffered text files: line reading, text and number output with an
// indentation applied after every line end, and the file's date and time.
//
// Usage: Open (reading) or Create (writing) fill a File; then
// ReadLine, or the Write operations; Close finishes the file and sets the
// variable to nullptr. Bytes reach the file at each line end, when the
// buffer fills, and at Close. A failed block write is remembered in the
// record and reported by Close; LIO itself never halts or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LIO {

inline constexpr int kBufferSize = 4096;

struct FileDesc {
  std::int16_t handle = 0;  // platform handle; 0 when the open failed
  std::int16_t bufPos = 0;  // reading: next byte; writing: bytes waiting
  std::int16_t bufLen = 0;  // reading: bytes of the last refill, 0 at the end,
                            // negative after a failed read
  bool forWriting = false;
  std::int16_t indent = 0;  // blanks written after each line end
  std::int16_t column = 0;  // characters since the last line end
  // Reading: true when the text handed out by the last ReadLine ended its
  // line (or the file); false when it is a piece of a longer line.
  bool lineEnded = true;
  // Reading: a CR ended the last line and its LF, if any, is still to come.
  bool skipLineFeed = false;
  // Writing: 0, or minus the error number of the first failed write.
  std::int16_t writeError = 0;
  // Reading: bytes that refills hand out before the rest of the file (an
  // Oberon text rebuilt by SkipTextHeader), and how many have been taken.
  const char* text = nullptr;
  std::size_t textLen = 0;
  std::size_t textPos = 0;
  // Writing: the bytes already handed on (to the file, or to memory).
  std::uint64_t flushed = 0;
  // Writing into memory instead of a file: the text written so far.
  std::string* memory = nullptr;
  // Writing: the bytes reach the file at each line end (else only when
  // the buffer fills, and at Close).
  bool lineByLine = true;
  char buffer[kBufferSize + 4] = {};  // a line end may take the 2 bytes behind
};
using File = FileDesc*;

// Prepares nothing: the file services need no set-up.
void Init();

// res 0 done, 1 failed. f always receives a new record (handle 0 on failure).
void Open(const char* name, File& f, std::int16_t& res);
void Create(const char* name, File& f, std::int16_t& res);
// A file written into text instead of onto a disk (text is emptied first).
void CreateInMemory(std::string& text, File& f);
// A file written to an open handle, which Close then closes.
void WriteToHandle(int handle, File& f);
// The bytes written to f so far, those still waiting in its buffer too.
std::uint64_t Written(File f);
// From now on the bytes written to f reach its file only when the buffer
// fills and at Close (or, the lines completed, at Abandon): fewer writes
// for a run over many files.
void WriteInBlocks(File f);

// The next line, without its line end, in s (at most s.size() - 1 characters
// and a NUL). CR LF, a lone LF and a lone CR each end a line. A longer
// line comes in pieces; an empty line comes as one blank; an empty text
// means the end of the file. Returns the length of the text, up to its
// first NUL: a NUL byte of the file ends it there. What s holds after that
// NUL is not defined.
std::size_t ReadLine(File f, std::span<char> s);
// The bytes of the file still to be read, in the order ReadLine would go
// through them (an Oberon text's rebuilt body first), into s: as many as
// s holds, fewer only at the end of the file or when a read failed, which
// leaves the error in bufLen (negative) as ReadLine does. Returns how many.
std::size_t ReadBytes(File f, std::span<char> s);

// For a file just opened for reading: when it is an Oberon text file,
// passes over its header so that reading starts with the text, and returns
// true. Any other file is left at its start.
//
// A text file begins with the tag F0h 01h (or 01h F0h) and the header's
// length L, 32-bit little-endian, counted from the tag and lying within the
// file; the text's body starts L bytes after the tag. An Oberon document
// (F7h 07h, a 0-terminated name of at most 255 characters, four 16-bit
// numbers) holds such a text; its tag is taken as the first one within 512
// bytes after the numbers whose length lies within the file.
//
// The header lists the body's runs, its elements with their data among
// them. A collapsed fold (a FoldElems element whose first data byte k has
// k MOD 4 = 0) keeps its content as a text of its own in its data, and the
// body shows only a label between it and the next fold's right end (k MOD 4
// = 1 or 2), or the end of the text. When the text holds a collapsed fold,
// reading hands out the body rebuilt, kept in memory: each label replaced
// by the hidden text, itself rebuilt so to any depth, every element as one
// 0x1C; then the rest of the file after the body. Otherwise, and whenever
// the header does not parse (lengths outside the file or the data, a run
// list that does not end where the body begins, an element number never
// introduced, folds nested deeper than 64, a header longer than 64 MiB),
// reading goes on from the body's start to the end of the file.
bool SkipTextHeader(File f);

// The text of an Oberon text file or document whose bytes are all at hand
// (file), as reading the file gives it after SkipTextHeader: the same
// reader, for a file read whole.
struct TextInMemory {
  bool oberon = false;   // the bytes are an Oberon text file or document
  std::size_t from = 0;  // where its text begins in the bytes, when
  bool rebuilt = false;  // it is not rebuilt: then the text is text
  std::vector<char> text;
};
TextInMemory ReadText(std::span<const char> file);

// Writes the characters of s before its first NUL.
void WriteString(File f, std::string_view s);
void WriteChar(File f, char c);
void WriteLn(File f);
void WriteInt(File f, std::int32_t x);
void WriteHex(File f, std::int32_t x);

void SetIndent(File f, std::int16_t n);
void GetIndent(File f, std::int16_t& n);
void ResetIndent(File f);
void IndentHere(File f);

void GetDate(std::int16_t& year, std::int16_t& month, std::int16_t& day,
             std::int16_t& hour, std::int16_t& minute, File f);
void GetHandleDate(std::int16_t& year, std::int16_t& month, std::int16_t& day,
                   std::int16_t& hour, std::int16_t& minute, std::int16_t handle);

// Finishes and closes the file; f becomes nullptr. Returns 0, or minus the
// error number when a write to the file (or its close) failed: the file is
// then incomplete. A file whose open failed reports 0 when nothing was
// written to it, else -EBADF.
std::int16_t Close(File& f);
// Closes the file without the line begun (when a run ends early): the
// file keeps the lines completed before it.
void Abandon(File& f);

}  // namespace LIO
