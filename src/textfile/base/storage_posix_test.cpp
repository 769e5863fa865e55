#include "textfile/base/storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace tintgrove::platform {
namespace {

// Every byte asked for is there to write, whether the size is a whole number
// of large blocks or not; a large block starts on a large-block boundary,
// where the system can give it huge pages.
TEST(StorageTest, BlocksHoldEveryByteAskedFor) {
  const std::size_t sizes[] = {
      1, 4096, kLargeBlock - 1, kLargeBlock, kLargeBlock + 1, 3 * kLargeBlock + 12345};
  for (const std::size_t size : sizes) {
    auto* block = static_cast<unsigned char*>(allocateBlock(size));
    ASSERT_NE(block, nullptr) << size << " bytes";
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[0], 0xA5) << size << " bytes";
    EXPECT_EQ(block[size - 1], 0xA5) << size << " bytes";
    if (size >= kLargeBlock) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlock, 0u) << size << " bytes";
    }
    releaseBlock(block, size);
  }
}

// A size whose rounding up to whole large blocks would wrap around must give
// no block, never a small one.
TEST(StorageTest, SizesBeyondTheAddressSpaceGiveNoBlock) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  for (const std::size_t size : {kMost, kMost - kLargeBlock / 2, kMost - kLargeBlock + 1}) {
    void* block = allocateBlock(size);
    EXPECT_EQ(block, nullptr) << size << " bytes";
    releaseBlock(block, size);
  }
}

// The process's address space in KiB, as the kernel counts it.
std::size_t addressSpaceKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

// A large block is cut from a larger mapping so that it can start on a
// boundary; what lies before and after it must go back too, or every gradient
// converted in one run would leave address space behind.
TEST(StorageTest, ReleasedBlocksGiveBackAllTheirAddressSpace) {
  const std::size_t size = 3 * kLargeBlock + 12345;
  releaseBlock(allocateBlock(size), size);  // anything set up once, first
  const std::size_t before = addressSpaceKiB();
  ASSERT_GT(before, 0u);
  for (int round = 0; round < 64; ++round) {
    void* block = allocateBlock(size);
    ASSERT_NE(block, nullptr);
    releaseBlock(block, size);
  }
  // A fraction of one large block of slack for the allocator's own needs;
  // a leak of the cut-off parts would be tens of them.
  EXPECT_LT(addressSpaceKiB(), before + 1024) << "KiB before: " << before;
}

}  // namespace
}  // namespace tintgrove::platform
