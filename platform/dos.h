// Linux stand-ins for the DOS file services and the end of the program.
//
// Handles are small positive numbers; 0 always means "no file". Every call
// returns a value the caller tests; nothing throws or prints.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Dos {

enum AccessMode { kRead = 0, kWrite = 1 };

// 3Dh: opens an existing file at its start, creating and emptying nothing.
// A directory does not open. When the exact name does not exist, the one
// entry of its directory whose name matches regardless of case is taken;
// with two or more such entries nothing is opened. Returns the handle, or 0
// with *error (if given) set to the system's error number.
int OpenFile(const char* name, AccessMode mode, int* error = nullptr);

// 3Ch: creates the file, or cuts an existing one to length 0, for writing
// (mode 0666 less the umask). The name is used as given. A FIFO without a
// reader is not waited for: it fails with ENXIO.
int CreateFile(const char* name, int* error = nullptr);

// 3Eh. Returns 0, or minus the error number (a late write error shows here).
int CloseFile(int handle);

// 3Fh: reads until count bytes or the end of the file. Returns the number
// of bytes read (0 at the end) or minus the error number.
long ReadFile(int handle, void* buffer, std::size_t count);

// 40h: writes all count bytes, or returns minus the error number.
long WriteFile(int handle, const void* buffer, std::size_t count);

// 5700h: the file's time of last modification in local time, packed as
// DOS words: date = (year-1980)<<9 | month<<5 | day, time = hour<<11 |
// minute<<5 | seconds/2. Years outside 1980..2107 are clamped. Returns
// false when the handle is not an open file.
bool GetFileDateTime(int handle, std::uint16_t& date, std::uint16_t& time);

// True when name denotes the file open under handle (links included).
bool SameFile(int handle, const char* name);

// The size in bytes of the open file, or -1 when it has none (a pipe or a
// device) or the handle is not an open file.
long long FileSize(int handle);

// The whole of the open regular file, mapped for reading only and marked
// to be read from its start to its end. Returns its first byte and sets
// size to its length, or returns nullptr with size 0 when the handle is no
// regular file, the file is empty, or the system refuses. The bytes stay
// mapped until UnmapFile, after CloseFile too. No byte past size need be
// readable, and a file cut shorter while mapped faults on the lost pages.
const char* MapFile(int handle, long long& size);
void UnmapFile(const char* data, long long size);

// 48h, 4Ah, 49h: blocks of memory outside the run-time heap, as large as
// the system gives, for texts of any size. A block's pages cost memory
// only once they are written, so a block may be larger than what it will
// hold. AllocateBlock returns the block, or nullptr when the system has
// no room. ResizeBlock gives the block a new size and returns where it now
// lies (it may move; its bytes move with it, without a copy), or nullptr
// when the system has no room, with the block as it was.
char* AllocateBlock(std::size_t size);
char* ResizeBlock(char* block, std::size_t size, std::size_t newSize);
void FreeBlock(char* block, std::size_t size);

// The system's text for an error number, for messages.
const char* ErrorText(int error);

// Whether the last file that OpenFile opened was the entry that matches
// the name regardless of case (no file had the exact name).
bool OpenedByOtherName();

// A second handle of the open handle (for writing to the standard output
// through a file that is closed after), or 0.
int DuplicateHandle(int handle);
// Makes the folder name unless it is one already; false when it is none
// after (something else of that name, a missing parent, no permission).
bool MakeFolder(const char* name);

}  // namespace Dos
