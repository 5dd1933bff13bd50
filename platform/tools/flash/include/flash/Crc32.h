// CRC-32 (reflected, polynomial 0xEDB88320), computed incrementally so that
// a stream can be checked without holding it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flash {

// Continues a CRC over more bytes; start with 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace flash
