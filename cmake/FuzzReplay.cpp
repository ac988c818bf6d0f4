// Replays a fuzz target's seed corpus outside libFuzzer, so every ordinary test run
// feeds each reader its seeds, every prefix of them (truncated input is the commonest
// bad input) and a fixed set of byte-flipped variants.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void feed(const std::vector<uint8_t>& bytes) {
  // Copy into an exact-size heap block so that AddressSanitizer sees any over-read.
  std::vector<uint8_t> exact(bytes);
  exact.shrink_to_fit();
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

void replay(const std::vector<uint8_t>& seed) {
  feed(seed);
  const size_t n = seed.size();
  const size_t step = n <= 512 ? 1 : n / 256;
  for (size_t len = 0; len < n; len += step) feed(std::vector<uint8_t>(seed.begin(), seed.begin() + len));
  uint32_t state = 2463534242u;
  for (int i = 0; i < 64 && n > 0; ++i) {
    std::vector<uint8_t> v(seed);
    for (int k = 0; k < 1 + i % 4; ++k) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      v[state % n] ^= static_cast<uint8_t>(1u << (state >> 8) % 8 | (i % 7 == 0 ? 0x80 : 0));
    }
    feed(v);
  }
}

}  // namespace

int main(int argc, char** argv) {
  size_t files = 0;
  feed({});
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path root(argv[i]);
    std::error_code ec;
    if (!std::filesystem::exists(root, ec)) continue;
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(root, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.push_back(root);
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      replay(bytes);
      ++files;
    }
  }
  std::printf("replayed %zu corpus files\n", files);
  return 0;
}
