// Disk: open, read and close files by handle for leaflo. Handle 0 means
// "no file"; nothing is buffered.
#pragma once

#include <cstdint>
#include <span>

namespace Disk {

// handle := the open file, or 0 (no such file, a directory, no access).
void Open(const char* name, std::int16_t& handle, std::int16_t mode);
// result := bytes read into buffer: as many as it holds unless the file
// ends first (a pipe or a device is read until its writer has closed it
// or the buffer is full), 0 at the end, or minus the error number.
void ReadBlock(std::span<char> buffer, std::int16_t handle, std::int64_t& result);
void Close(std::int16_t handle);
// size := the length of the open file in bytes, or -1 when it has none (a
// pipe or a device) or handle is no open file.
void Size(std::int16_t handle, std::int64_t& size);
// data := the whole open file, mapped for reading, and size := its length;
// data := null and size := 0 when it cannot be mapped (no regular file, an
// empty one, no handle, or the system refuses): it is read then. The bytes
// stay until Unmap, after Close too; none past size need be readable.
void Map(std::int16_t handle, const char*& data, std::int64_t& size);
void Unmap(const char* data, std::int64_t size);

// Memory for the texts of files, outside the run-time heap, as large as the
// system gives (its pages cost only once written): block := a block of
// size bytes, or null when the system has no room.
void NewBlock(std::int64_t size, char*& block);
// The block at a new size: block := where it now lies, its bytes kept
// (it may have moved), and done := TRUE; or done := FALSE and the block as
// it was, when the system has no room.
void ResizeBlock(char*& block, std::int64_t size, std::int64_t newSize, bool& done);
void FreeBlock(char* block, std::int64_t size);

}  // namespace Disk
