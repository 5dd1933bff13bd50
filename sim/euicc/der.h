// Strict DER for the simulated card: one tag-length-value element read at a
// time, with minimal lengths only, and elements written with minimal lengths.
// The card keeps this reader apart from the workbench's, so that a fault of
// one is not mirrored by the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

struct DerElement {
  std::uint32_t tag = 0;  // the tag bytes as one number: 0x5A, 0x9F70, 0xBF2D
  std::span<const std::uint8_t> value;
};

// Reads the element that starts at `pos` and moves `pos` past it. False for
// a tag of more than three bytes, an indefinite or non-minimal length, a
// length of more than three bytes, or a value that runs past the end.
bool ReadDer(std::span<const std::uint8_t> in, std::size_t& pos, DerElement& out);

// All elements of `in`, one after the other; false when any is malformed or
// bytes are left over.
bool ReadDerList(std::span<const std::uint8_t> in, std::vector<DerElement>& out);

// Appends tag, minimal length and value.
void WriteDer(Bytes& out, std::uint32_t tag, std::span<const std::uint8_t> value);

// The tag numbers of a tag list (the value of a 5C element), in order.
bool ReadTagList(std::span<const std::uint8_t> in, std::vector<std::uint32_t>& out);

}  // namespace sim
