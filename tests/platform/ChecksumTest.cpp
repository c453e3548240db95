/*
 * Compares Crc32c and Crc32cCombine with a slow bit-by-bit reference over short and long inputs.
 * It also checks that a checksum can be continued or joined from pieces.
 */
#include "platform/Checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

// Works on the reflected polynomial, lowest bit first, starting from all ones and inverting at the
// end. Empty input therefore gives ~~0u = 0.
std::uint32_t BitwiseCrc32c(const std::string& bytes) {
  std::uint32_t crc = ~0u;
  for (unsigned char c : bytes) {
    crc ^= c;
    // Shift binds tighter than ^, so an odd crc becomes (crc >> 1) ^ 0x82F63B78.
    for (int i = 0; i < 8; ++i) crc = crc & 1 ? crc >> 1 ^ 0x82F63B78u : crc >> 1;
  }
  return ~crc;
}

TEST(ChecksumTest, KnownValueAndEveryLengthAndAlignmentAgreeWithTheBitwiseDefinition) {
  EXPECT_EQ(Crc32c(std::string_view("123456789")), 0xE3069283u);
  EXPECT_EQ(Crc32c(std::string_view()), 0u);
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(char(i * 37 + i / 7));
  for (std::size_t from = 0; from < 9; ++from)
    for (std::size_t size = 0; from + size <= bytes.size(); size += 13) {
      const std::string part = bytes.substr(from, size);
      ASSERT_EQ(Crc32c(part), BitwiseCrc32c(part)) << from << " " << size;
    }
  // Continuing over pieces gives the checksum of the whole.
  EXPECT_EQ(Crc32c(std::string_view(bytes).substr(100), Crc32c(std::string_view(bytes).substr(0, 100))),
            Crc32c(bytes));
}

// Long runs are summed as interleaved strips joined by shifting; pieces summed apart combine.
TEST(ChecksumTest, LongRunsAndCombinedPiecesAgreeWithTheBitwiseDefinition) {
  std::string bytes;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3 * 4096 * 3 + 777; ++i) {
    // Unsigned wraparound keeps the sequence the same on every run; the top byte is used because
    // the low bits of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(char(seed >> 24));
  }
  const std::string_view all(bytes);
  // The sizes lie just below, at and above 3 * 4096 = 12288, then past twice that, and finally
  // reach the end of the data.
  for (std::size_t size : {std::size_t(3 * 4096 - 1), std::size_t(3 * 4096), std::size_t(3 * 4096 + 9),
                           std::size_t(6 * 4096 + 5), bytes.size() - 3}) {
    const std::string part(all.substr(3, size));
    ASSERT_EQ(Crc32c(part), BitwiseCrc32c(part)) << size;
  }
  // Cuts at 0 and at the full size leave one piece empty, with checksum 0, so combining must
  // return the other piece's checksum unchanged.
  for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(20000), bytes.size()}) {
    EXPECT_EQ(Crc32cCombine(Crc32c(all.substr(0, cut)), Crc32c(all.substr(cut)), bytes.size() - cut),
              Crc32c(all))
        << cut;
  }
}

}  // namespace
}  // namespace vel
