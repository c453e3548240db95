// CRC-32C (Castagnoli): the checksum of journal records, of a loaded text and of a save's
// new bytes. The processor's instruction is used where there is one, so a 100 MB text takes
// milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vel {

// Continues `crc` (0 to start) over `size` bytes.
std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc = 0);
inline std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc = 0) {
  return Crc32c(bytes.data(), bytes.size(), crc);
}
// The CRC of two pieces one after the other, from the CRC of each and the second's size, so
// that pieces can be summed apart, on threads of their own.
std::uint32_t Crc32cCombine(std::uint32_t first, std::uint32_t second, std::size_t secondSize);

}  // namespace vel
