// The fuzz target's checks on each of its seeds, among them the inputs
// that once found faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ViewerFuzzSeeds, EverySeedPassesTheChecks) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& e : std::filesystem::directory_iterator(SEEDS))
    seeds.push_back(e.path());
  ASSERT_FALSE(seeds.empty());
  std::sort(seeds.begin(), seeds.end());
  for (const auto& path : seeds) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A failed check aborts, which fails the test with the seed's name in
    // the output.
    std::fprintf(stderr, "seed %s\n", path.filename().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size());
  }
}

}  // namespace
