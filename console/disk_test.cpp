#include "console/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

constexpr std::int16_t kBufferSize = 32000;

class DiskTest : public ::testing::Test {
 protected:
  std::int16_t Open(const std::string& name, std::int16_t mode = 0) {
    std::int16_t handle = -1;
    Disk::Open(name.c_str(), handle, mode);
    return handle;
  }
  // The results of reading the file into a buffer of 32000 bytes until a
  // read gives 0 or less, and the bytes read.
  std::vector<int> ReadAll(std::int16_t handle, std::string& bytes) {
    std::vector<int> results;
    std::vector<char> buffer(kBufferSize);
    for (int i = 0; i < 4; ++i) {
      std::int64_t n = -1;
      Disk::ReadBlock(buffer, handle, n);
      results.push_back(static_cast<int>(n));
      if (n <= 0) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return results;
  }

  testsupport::TempDir dir;
};

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 % 256);
  return s;
}

TEST_F(DiskTest, NoFileGivesHandle0) {
  EXPECT_EQ(Open(dir / "missing.txt"), 0);
  EXPECT_EQ(Open(dir.path()), 0);  // a directory
  EXPECT_EQ(Open(dir / "no/such/path"), 0);
  EXPECT_EQ(Open(""), 0);
  std::int16_t handle = -1;
  Disk::Open(nullptr, handle, 0);
  EXPECT_EQ(handle, 0);
}

TEST_F(DiskTest, ReadsABufferfulAtATimeThen0) {
  struct Case {
    std::size_t size;
    std::vector<int> results;
  };
  const std::vector<Case> cases = {
      {0, {0}},
      {100, {100, 0}},
      {32000, {32000, 0}},
      {32001, {32000, 1, 0}},
  };
  for (const Case& c : cases) {
    std::string content = Pattern(c.size);
    std::int16_t h = Open(dir.Write("f" + std::to_string(c.size), content));
    ASSERT_GT(h, 0) << c.size;
    std::string bytes;
    EXPECT_EQ(ReadAll(h, bytes), c.results) << c.size;
    EXPECT_EQ(bytes, content) << c.size;
    Disk::Close(h);
  }
}

TEST_F(DiskTest, OpenNeverGives0EvenWhenStandardInputIsClosed) {
  std::string name = dir.Write("f", "abc");
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  std::int16_t h = Open(name);
  dup2(saved, 0);
  close(saved);
  EXPECT_GT(h, 0);
  std::vector<char> buffer(10);
  std::int64_t n = 0;
  Disk::ReadBlock(buffer, h, n);
  EXPECT_EQ(n, 3);
  Disk::Close(h);
}

TEST_F(DiskTest, SizeIsTheFileLengthAndLeavesThePosition) {
  for (std::size_t size : {0u, 1u, 32000u, 70000u}) {
    std::int16_t h = Open(dir.Write("f" + std::to_string(size), Pattern(size)));
    ASSERT_GT(h, 0) << size;
    std::int64_t n = -2;
    Disk::Size(h, n);
    EXPECT_EQ(n, static_cast<std::int64_t>(size));
    std::string bytes;
    ReadAll(h, bytes);
    EXPECT_EQ(bytes, Pattern(size).substr(0, 4 * kBufferSize));
    Disk::Size(h, n);
    EXPECT_EQ(n, static_cast<std::int64_t>(size)) << "after reading";
    Disk::Close(h);
  }
}

TEST_F(DiskTest, SizeOfNoFileOrADeviceIsNegative) {
  std::int16_t closed = Open(dir.Write("f", "abc"));
  Disk::Close(closed);
  for (std::int16_t h : {closed, std::int16_t{0}, std::int16_t{-3}}) {
    std::int64_t n = 0;
    Disk::Size(h, n);
    EXPECT_EQ(n, -1) << h;
  }
  std::int16_t device = Open("/dev/null");
  ASSERT_GT(device, 0);
  std::int64_t n = 0;
  Disk::Size(device, n);
  EXPECT_EQ(n, -1);
  Disk::Close(device);
}

// A pipe gives what its writer has written so far; a block read waits for
// more until the buffer is full or the writer has closed the pipe.
TEST_F(DiskTest, ReadBlockReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string content = Pattern(100000);
  std::thread writer([&content, fd = fds[1]] {
    for (std::size_t at = 0; at < content.size(); at += 30000) {
      std::string piece = content.substr(at, 30000);
      EXPECT_EQ(write(fd, piece.data(), piece.size()),
                static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
  });
  std::int16_t h = Open("/dev/fd/" + std::to_string(fds[0]));
  ASSERT_GT(h, 0);
  std::vector<char> buffer(70000);
  std::vector<std::int64_t> results;
  std::string bytes;
  for (std::int64_t n = 1; n > 0;) {
    Disk::ReadBlock(buffer, h, n);
    results.push_back(n);
    if (n > 0) bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  writer.join();
  Disk::Close(h);
  close(fds[0]);
  EXPECT_EQ(results, (std::vector<std::int64_t>{70000, 30000, 0}));
  EXPECT_EQ(bytes, content);
}

TEST_F(DiskTest, ReadBlockOfAFileOrOfNoFile) {
  std::int16_t h = Open(dir.Write("f", Pattern(1000)));
  std::vector<char> buffer(1500, '#');
  std::int64_t n = -1;
  Disk::ReadBlock(std::span<char>(buffer.data(), 600), h, n);
  EXPECT_EQ(n, 600);
  EXPECT_EQ(buffer[600], '#');
  Disk::ReadBlock(buffer, h, n);
  EXPECT_EQ(n, 400);
  EXPECT_EQ(std::string(buffer.data(), 400), Pattern(1000).substr(600));
  Disk::ReadBlock(buffer, h, n);
  EXPECT_EQ(n, 0);
  Disk::Close(h);
  for (std::int16_t bad : {h, std::int16_t{0}, std::int16_t{-3}}) {
    Disk::ReadBlock(buffer, bad, n);
    EXPECT_LT(n, 0) << bad;
  }
}

TEST_F(DiskTest, AccessModes) {
  std::string name = dir.Write("f", "abc");
  std::int16_t h = Open(name, 1);
  EXPECT_GT(h, 0);  // write
  Disk::Close(h);
  EXPECT_EQ(Open(name, 2), 0);  // no read-and-write mode here
  EXPECT_EQ(Open(name, -1), 0);
}

// Mapping leaves the position where it was, so that a file can still be
// read when its mapping is not wanted.
TEST_F(DiskTest, MapGivesTheWholeFileAndLeavesThePosition) {
  const std::string content = Pattern(100000);
  std::int16_t h = Open(dir.Write("f", content));
  const char* data = nullptr;
  std::int64_t size = -1;
  Disk::Map(h, data, size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 100000);
  std::string bytes;
  ReadAll(h, bytes);
  EXPECT_EQ(bytes, content.substr(0, 4 * kBufferSize));
  Disk::Close(h);
  EXPECT_EQ(std::string(data, content.size()), content);
  Disk::Unmap(data, size);
  for (std::int16_t bad : {h, std::int16_t{0}, std::int16_t{-3}}) {
    Disk::Map(bad, data, size);
    EXPECT_EQ(data, nullptr) << bad;
    EXPECT_EQ(size, 0) << bad;
  }
}

}  // namespace
