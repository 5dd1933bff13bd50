#include "mbn/mbim_stream.h"

#include "mbn/mbim_message.h"

namespace mbim {

void TransferReader::Feed(const std::uint8_t* data, std::size_t size) {
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<Bytes> TransferReader::Next(std::string* error) {
  if (buffer_.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t length = ReadU32At(buffer_.data() + 4);
  if (length < kHeaderSize || length > kMaxControlTransfer) {
    if (error) *error = "bad message length " + std::to_string(length) + ", " + std::to_string(buffer_.size()) +
                        " bytes dropped";
    buffer_.clear();
    return std::nullopt;
  }
  if (buffer_.size() < length) return std::nullopt;
  Bytes transfer(buffer_.begin(), buffer_.begin() + length);
  buffer_.erase(buffer_.begin(), buffer_.begin() + length);
  return transfer;
}

}  // namespace mbim
