#include "console/disk.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/dos.h"

namespace Disk {
void Open(const char* name, std::int16_t& handle, std::int16_t mode) {
  handle = 0;
  // Read (0) and write (1) are the access modes the file services offer;
  // any other is refused as an invalid access code.
  if (name == nullptr || (mode != Dos::kRead && mode != Dos::kWrite)) return;
  int h = Dos::OpenFile(name, mode == Dos::kWrite ? Dos::kWrite : Dos::kRead);
  if (h > std::numeric_limits<std::int16_t>::max()) {
    Dos::CloseFile(h);
    return;
  }
  if (h > 0) handle = static_cast<std::int16_t>(h);
}

void ReadBlock(std::span<char> buffer, std::int16_t handle, std::int64_t& result) {
  if (handle <= 0) {
    result = -EBADF;
    return;
  }
  result = Dos::ReadFile(handle, buffer.data(), buffer.size());
}

void Close(std::int16_t handle) {
  if (handle > 0) Dos::CloseFile(handle);
}

void Size(std::int16_t handle, std::int64_t& size) {
  size = handle > 0 ? Dos::FileSize(handle) : -1;
}

void Map(std::int16_t handle, const char*& data, std::int64_t& size) {
  long long n = 0;
  data = handle > 0 ? Dos::MapFile(handle, n) : nullptr;
  size = data != nullptr ? n : 0;
}

void Unmap(const char* data, std::int64_t size) {
  Dos::UnmapFile(data, size);
}

namespace {

// A size the system could hold, or 0.
std::size_t Bytes(std::int64_t size) {
  return size > 0 && static_cast<std::uint64_t>(size) <=
                         std::numeric_limits<std::size_t>::max()
             ? static_cast<std::size_t>(size)
             : 0;
}

}  // namespace

void NewBlock(std::int64_t size, char*& block) {
  block = size >= 0 && (size == 0 || Bytes(size) > 0) ? Dos::AllocateBlock(Bytes(size))
                                                      : nullptr;
}

void ResizeBlock(char*& block, std::int64_t size, std::int64_t newSize, bool& done) {
  done = false;
  if (newSize < 0 || (newSize > 0 && Bytes(newSize) == 0)) return;
  char* moved = Dos::ResizeBlock(block, Bytes(size), Bytes(newSize));
  if (moved == nullptr) return;
  block = moved;
  done = true;
}

void FreeBlock(char* block, std::int64_t size) {
  Dos::FreeBlock(block, Bytes(size));
}

}  // namespace Disk
