// Takes a fuzz input apart: small numbers that steer a target (where to cut,
// which entry point) from the front, data from what is left. Every read is
// bounded by what remains; an exhausted input reads as zeros and empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ == size_; }
  std::size_t remaining() const { return size_ - pos_; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A number in [0, bound); 0 when bound is 0.
  std::size_t Below(std::size_t bound) {
    if (bound == 0) return 0;
    const std::size_t v = static_cast<std::size_t>(Byte()) << 8 | Byte();
    return v % bound;
  }
  // The next `count` bytes (fewer at the end).
  std::string_view Take(std::size_t count) {
    if (count > remaining()) count = remaining();
    std::string_view out(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return out;
  }
  std::string_view Rest() { return Take(remaining()); }
  // Text up to the next byte `end` (not included, consumed).
  std::string_view Until(char end) {
    std::size_t n = 0;
    while (pos_ + n < size_ && data_[pos_ + n] != static_cast<std::uint8_t>(end)) ++n;
    std::string_view out = Take(n);
    if (!empty()) ++pos_;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken invariant: says which and stops the run as a crash, so that
// libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                           \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
