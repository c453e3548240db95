#include "platform/Checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

std::uint32_t BitwiseCrc32c(const std::string& bytes) {
  std::uint32_t crc = ~0u;
  for (unsigned char c : bytes) {
    crc ^= c;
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

}  // namespace
}  // namespace vel
