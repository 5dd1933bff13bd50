// Cuts a byte stream from an MBIM character device into transfers by their
// MessageLength field. A device normally hands over one transfer per read,
// but a reader must not rely on it: a read may hold part of a transfer or
// several. A length below the header size or above kMaxControlTransfer
// cannot be resynchronised from, so the buffered bytes are dropped and the
// error is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mbn/mbim_bytes.h"

namespace mbim {

class TransferReader {
 public:
  void Feed(const std::uint8_t* data, std::size_t size);
  // The next whole transfer, or nothing when more bytes are needed or the
  // stream was broken (then `error` is set and the buffer is empty).
  std::optional<Bytes> Next(std::string* error);
  std::size_t buffered() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

 private:
  Bytes buffer_;
};

}  // namespace mbim
