#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace Dos {
namespace {

bool openedByOtherName = false;

void SetError(int* error, int value) {
  if (error != nullptr) *error = value;
}

// Handles must never be 0, which callers read as "no file", nor pass the
// 16-bit range that callers store them in.
int SafeHandle(int fd, int* error) {
  if (fd == 0) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    if (fd < 0) {
      SetError(error, errno);
      return 0;
    }
  }
  if (fd > 32767) {
    ::close(fd);
    SetError(error, EMFILE);
    return 0;
  }
  return fd;
}

int OpenExact(const char* name, int flags, int& error) {
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it is
  // cleared again at once, so reads behave as usual.
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = EISDIR;
    ::close(fd);
    return -1;
  }
  // A regular file ignores O_NONBLOCK; of the flags that F_SETFL changes
  // only O_NONBLOCK was asked for, so 0 clears it.
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, 0);
  return fd;
}

// The one entry of name's directory that matches name's last component
// regardless of case, or an empty string.
std::string CaseBlindMatch(const char* name) {
  std::string path = name;
  std::string dir = ".", base = path;
  if (auto slash = path.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  if (base.empty()) return {};
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      ++matches;
      found = e->d_name;
    }
  }
  closedir(d);
  if (matches != 1) return {};
  return dir == "." && path.find('/') == std::string::npos ? found
         : dir == "/"                                      ? "/" + found
                                                           : dir + "/" + found;
}

// Packs a broken-down local time into DOS words, clamped to 1980..2107.
void PackDateTime(int year, int month, int day, int hour, int minute, int second,
                  std::uint16_t& date, std::uint16_t& time) {
  if (year < 1980) year = 1980, month = 1, day = 1, hour = minute = second = 0;
  if (year > 2107) year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace

int OpenFile(const char* name, AccessMode mode, int* error) {
  SetError(error, 0);
  if (name == nullptr || name[0] == '\0') {
    SetError(error, ENOENT);
    return 0;
  }
  int flags = mode == kWrite ? O_WRONLY : O_RDONLY;
  int failure = 0;
  int fd = OpenExact(name, flags, failure);
  openedByOtherName = false;
  if (fd < 0 && failure == ENOENT) {
    std::string other = CaseBlindMatch(name);
    if (!other.empty()) fd = OpenExact(other.c_str(), flags, failure);
    openedByOtherName = fd >= 0;
  }
  if (fd < 0) {
    SetError(error, failure);
    return 0;
  }
  return SafeHandle(fd, error);
}

int CreateFile(const char* name, int* error) {
  SetError(error, 0);
  if (name == nullptr || name[0] == '\0') {
    SetError(error, ENOENT);
    return 0;
  }
  // O_NONBLOCK keeps a FIFO without a reader from hanging the open; it is
  // cleared again at once, so writes behave as usual.
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(error, errno);
    return 0;
  }
  // Of the flags that F_SETFL changes only O_NONBLOCK was asked for.
  fcntl(fd, F_SETFL, 0);
  return SafeHandle(fd, error);
}

int CloseFile(int handle) {
  if (handle <= 0) return 0;
  // Linux closes the descriptor even when close reports EINTR: no retry.
  return ::close(handle) == 0 || errno == EINTR ? 0 : -errno;
}

long ReadFile(int handle, void* buffer, std::size_t count) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;  // hand out what came; the error shows next time
      return -errno;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long WriteFile(int handle, const void* buffer, std::size_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) return -EIO;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool GetFileDateTime(int handle, std::uint16_t& date, std::uint16_t& time) {
  date = time = 0;
  struct stat st {};
  if (handle <= 0 || fstat(handle, &st) != 0) return false;
  std::tm local{};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return false;
  PackDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
               local.tm_min, local.tm_sec, date, time);
  return true;
}

bool SameFile(int handle, const char* name) {
  struct stat sh {
  }, sn{};
  if (handle <= 0 || fstat(handle, &sh) != 0 || stat(name, &sn) != 0) return false;
  return sh.st_dev == sn.st_dev && sh.st_ino == sn.st_ino;
}

long long FileSize(int handle) {
  struct stat st {};
  if (handle <= 0 || fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

const char* MapFile(int handle, long long& size) {
  size = 0;
  struct stat st {};
  if (handle <= 0 || fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return nullptr;
  auto length = static_cast<std::size_t>(st.st_size);
  void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, handle, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, length, MADV_SEQUENTIAL);
  size = static_cast<long long>(st.st_size);
  return static_cast<const char*>(p);
}

void UnmapFile(const char* data, long long size) {
  if (data != nullptr && size > 0)
    munmap(const_cast<char*>(data), static_cast<std::size_t>(size));
}

namespace {

// A block of a few megabytes and more is backed by large pages where the
// system has them free: a text read into it then costs a fraction of the
// page faults, which are most of the cost of reading it.
void PreferLargePages(void* block, std::size_t size) {
  if (size >= (std::size_t{2} << 20)) madvise(block, size, MADV_HUGEPAGE);
}

}  // namespace

char* AllocateBlock(std::size_t size) {
  if (size == 0) size = 1;
  void* p =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  PreferLargePages(p, size);
  return static_cast<char*>(p);
}

char* ResizeBlock(char* block, std::size_t size, std::size_t newSize) {
  if (block == nullptr) return AllocateBlock(newSize);
  if (size == 0) size = 1;
  if (newSize == 0) newSize = 1;
  void* p = mremap(block, size, newSize, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  PreferLargePages(p, newSize);
  return static_cast<char*>(p);
}

void FreeBlock(char* block, std::size_t size) {
  if (block != nullptr) munmap(block, size == 0 ? 1 : size);
}

const char* ErrorText(int error) {
  return std::strerror(error);
}

bool OpenedByOtherName() {
  return openedByOtherName;
}

int DuplicateHandle(int handle) {
  int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
  return fd < 0 ? 0 : fd;
}

bool MakeFolder(const char* name) {
  if (::mkdir(name, 0777) == 0) return true;
  struct stat st {};
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace Dos
