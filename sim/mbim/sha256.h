// SHA-256 over bytes given in pieces, as the MD logging port reports what it
// received.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class Sha256 {
 public:
  Sha256() { Reset(); }
  void Reset();
  void Add(const void* data, std::size_t size);
  // The digest in lower-case hexadecimal; the state is left as it was.
  std::string Hex() const;

 private:
  void Block(const std::uint8_t* p);

  std::array<std::uint32_t, 8> h_{};
  std::array<std::uint8_t, 64> buf_{};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace sim
