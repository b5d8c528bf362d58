#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "tests/support/tempdir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Dos, OpenFindsTheNameRegardlessOfCaseOnlyWhenUnique) {
  TempDir dir;
  dir.Write("Demo.Mod", "x");
  int h = Dos::OpenFile((dir / "DEMO.MOD").c_str(), Dos::kRead);
  EXPECT_GT(h, 0);
  char c = 0;
  EXPECT_EQ(Dos::ReadFile(h, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  Dos::CloseFile(h);
  // An exact match wins; two other candidates give no guess.
  dir.Write("DEMO.MOD", "y");
  h = Dos::OpenFile((dir / "DEMO.MOD").c_str(), Dos::kRead);
  Dos::ReadFile(h, &c, 1);
  EXPECT_EQ(c, 'y');
  Dos::CloseFile(h);
  int error = 0;
  EXPECT_EQ(Dos::OpenFile((dir / "demo.mod").c_str(), Dos::kRead, &error), 0);
  EXPECT_EQ(error, ENOENT);
}

TEST(Dos, DirectoriesAndMissingFilesDoNotOpen) {
  TempDir dir;
  int error = 0;
  EXPECT_EQ(Dos::OpenFile(dir.path().c_str(), Dos::kRead, &error), 0);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(Dos::OpenFile((dir / "none").c_str(), Dos::kRead, &error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(Dos::OpenFile("", Dos::kRead), 0);
  EXPECT_EQ(Dos::CreateFile((dir / "no/dir").c_str(), &error), 0);
  EXPECT_EQ(error, ENOENT);
}

TEST(Dos, OpenCreatesNothingAndCreateEmpties) {
  TempDir dir;
  EXPECT_EQ(Dos::OpenFile((dir / "w").c_str(), Dos::kWrite), 0);
  EXPECT_FALSE(testsupport::Exists(dir / "w"));
  dir.Write("w", "old content");
  int h = Dos::OpenFile((dir / "w").c_str(), Dos::kWrite);
  EXPECT_EQ(Dos::WriteFile(h, "NEW", 3), 3);
  Dos::CloseFile(h);
  EXPECT_EQ(ReadFile(dir / "w"), "NEW content");
  h = Dos::CreateFile((dir / "w").c_str());
  EXPECT_GT(h, 0);
  EXPECT_EQ(Dos::CloseFile(h), 0);
  EXPECT_EQ(ReadFile(dir / "w"), "");
}

TEST(Dos, AHandleIsNeverZero) {
  TempDir dir;
  dir.Write("f", "x");
  int saved = dup(0);
  close(0);
  int h = Dos::OpenFile((dir / "f").c_str(), Dos::kRead);
  EXPECT_GT(h, 0);
  Dos::CloseFile(h);
  dup2(saved, 0);
  close(saved);
}

TEST(Dos, ReadGivesWholeCountsAndWriteFailuresAreNegative) {
  TempDir dir;
  dir.Write("f", std::string(10000, 'q'));
  int h = Dos::OpenFile((dir / "f").c_str(), Dos::kRead);
  std::string buf(8192, '\0');
  EXPECT_EQ(Dos::ReadFile(h, buf.data(), 8192), 8192);
  EXPECT_EQ(Dos::ReadFile(h, buf.data(), 8192), 1808);
  EXPECT_EQ(Dos::ReadFile(h, buf.data(), 8192), 0);
  Dos::CloseFile(h);
  h = Dos::OpenFile("/dev/full", Dos::kWrite);
  EXPECT_EQ(Dos::WriteFile(h, "x", 1), -ENOSPC);
  Dos::CloseFile(h);
}

TEST(Dos, DateAndTimeArePackedFromTheModificationTime) {
  TempDir dir;
  dir.Write("f", "x");
  std::tm t{};
  t.tm_year = 1993 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 9, t.tm_min = 7;
  t.tm_sec = 31, t.tm_isdst = -1;
  timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
  int h = Dos::OpenFile((dir / "f").c_str(), Dos::kRead);
  std::uint16_t date = 0, time = 0;
  ASSERT_TRUE(Dos::GetFileDateTime(h, date, time));
  Dos::CloseFile(h);
  EXPECT_EQ(date, (13 << 9) | (3 << 5) | 5);
  EXPECT_EQ(time, (9 << 11) | (7 << 5) | 15);
  EXPECT_FALSE(Dos::GetFileDateTime(0, date, time));
  // Years the DOS words cannot hold are clamped: before 1980, its first
  // moment.
  t.tm_year = 1975 - 1900, t.tm_isdst = -1;
  timespec early[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), early, 0), 0);
  h = Dos::OpenFile((dir / "f").c_str(), Dos::kRead);
  ASSERT_TRUE(Dos::GetFileDateTime(h, date, time));
  Dos::CloseFile(h);
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

TEST(Dos, SameFileSeesThroughLinks) {
  TempDir dir;
  dir.Write("a", "x");
  ASSERT_EQ(symlink((dir / "a").c_str(), (dir / "b").c_str()), 0);
  int h = Dos::OpenFile((dir / "a").c_str(), Dos::kRead);
  EXPECT_TRUE(Dos::SameFile(h, (dir / "b").c_str()));
  EXPECT_FALSE(Dos::SameFile(h, (dir / "c").c_str()));
  EXPECT_FALSE(Dos::SameFile(0, (dir / "a").c_str()));
  Dos::CloseFile(h);
}

// Only a regular file with bytes in it is mapped; the mapping outlives the
// handle.
TEST(Dos, MapFileGivesTheBytesOfARegularFile) {
  TempDir dir;
  for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{70001}}) {
    std::string content;
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>(i * 13 % 256);
    dir.Write("f", content);
    int h = Dos::OpenFile((dir / "f").c_str(), Dos::kRead);
    long long n = -1;
    const char* data = Dos::MapFile(h, n);
    Dos::CloseFile(h);
    ASSERT_NE(data, nullptr) << size;
    EXPECT_EQ(n, static_cast<long long>(size));
    EXPECT_EQ(std::string(data, size), content);
    Dos::UnmapFile(data, n);
  }
  dir.Write("empty", "");
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  int empty = Dos::OpenFile((dir / "empty").c_str(), Dos::kRead);
  int proc = Dos::OpenFile("/proc/self/status", Dos::kRead);  // of size 0
  int null = Dos::OpenFile("/dev/null", Dos::kRead);
  for (int h : {empty, proc, null, pipes[0], 0, -1}) {
    long long n = -1;
    EXPECT_EQ(Dos::MapFile(h, n), nullptr) << h;
    EXPECT_EQ(n, 0) << h;
  }
  for (int h : {empty, proc, null, pipes[0], pipes[1]}) Dos::CloseFile(h);
}

// A block outside the heap keeps its bytes as it grows (it may move) and
// shrinks; one larger than any machine's memory is refused.
TEST(Dos, BlocksGrowWithTheirBytesAndTooLargeOnesAreRefused) {
  char* block = Dos::AllocateBlock(4096);
  ASSERT_NE(block, nullptr);
  for (std::size_t i = 0; i < 4096; ++i) block[i] = static_cast<char>(i * 7);
  block = Dos::ResizeBlock(block, 4096, std::size_t{64} << 20);
  ASSERT_NE(block, nullptr);
  block[(std::size_t{64} << 20) - 1] = 'z';
  block = Dos::ResizeBlock(block, std::size_t{64} << 20, 8192);
  ASSERT_NE(block, nullptr);
  for (std::size_t i = 0; i < 4096; ++i)
    ASSERT_EQ(block[i], static_cast<char>(i * 7)) << i;
  EXPECT_EQ(Dos::ResizeBlock(block, 8192, std::size_t{1} << 50), nullptr);
  EXPECT_EQ(block[1], 7);  // a refused resize leaves the block as it was
  Dos::FreeBlock(block, 8192);
  EXPECT_EQ(Dos::AllocateBlock(std::size_t{1} << 50), nullptr);
}

}  // namespace
