#include "mbn/mbim_stream.h"

#include "mbn/mbim_message.h"

namespace mbim {

namespace {

bool KnownType(std::uint32_t type) {
  switch (type) {
    case kOpenMsg:
    case kCloseMsg:
    case kCommandMsg:
    case kHostErrorMsg:
    case kOpenDone:
    case kCloseDone:
    case kCommandDone:
    case kFunctionErrorMsg:
    case kIndicateStatusMsg:
      return true;
    default:
      return false;
  }
}

// The one length of a message type without fragments.
std::uint32_t FixedLength(std::uint32_t type) {
  return type == kCloseMsg ? static_cast<std::uint32_t>(kHeaderSize) : static_cast<std::uint32_t>(kHeaderSize + 4);
}

// Whether `size` bytes can be the start of a known type's little-endian code.
bool TypePrefix(const std::uint8_t* at, std::size_t size) {
  for (std::uint32_t type : {kOpenMsg, kCloseMsg, kCommandMsg, kHostErrorMsg, kOpenDone, kCloseDone, kCommandDone,
                             kFunctionErrorMsg, kIndicateStatusMsg}) {
    bool same = true;
    for (std::size_t i = 0; i < size && same; ++i) same = at[i] == static_cast<std::uint8_t>(type >> (8 * i));
    if (same) return true;
  }
  return false;
}

}  // namespace

TransferReader::TransferReader(std::uint32_t maxTransfer) : maxTransfer_(maxTransfer) {}
TransferReader::TransferReader() : TransferReader(kMaxControlTransfer) {}

TransferReader::Header TransferReader::Judge(const std::uint8_t* at, std::size_t available) const {
  if (available < 4) return TypePrefix(at, available) ? Header::kNeedMore : Header::kImplausible;
  const std::uint32_t type = ReadU32At(at);
  if (!KnownType(type)) return Header::kImplausible;
  if (available < 8) return Header::kNeedMore;
  const std::uint32_t length = ReadU32At(at + 4);
  if (length < kHeaderSize || length > maxTransfer_) return Header::kImplausible;
  if (!IsFragmentable(type)) return length == FixedLength(type) ? Header::kPlausible : Header::kImplausible;
  if (length < kHeaderSize + kFragmentHeaderSize) return Header::kImplausible;
  if (available < kHeaderSize + kFragmentHeaderSize) return Header::kNeedMore;
  // The most fragments a message can need: the largest information buffer
  // in the smallest transfers a function may use.
  constexpr std::size_t kPerFragment = kMinControlTransfer - kHeaderSize - kFragmentHeaderSize;
  constexpr std::size_t kMaxFragments = (kCommandFixedSize + kMaxInformationBuffer) / kPerFragment + 1;
  const std::uint32_t total = ReadU32At(at + kHeaderSize);
  const std::uint32_t current = ReadU32At(at + kHeaderSize + 4);
  if (total == 0 || total > kMaxFragments || current >= total) return Header::kImplausible;
  // The first fragment carries the message's fixed fields.
  if (current == 0 && length < (type == kIndicateStatusMsg ? kIndicateFixedSize : kCommandFixedSize))
    return Header::kImplausible;
  return Header::kPlausible;
}

void TransferReader::Note(const std::string& what) {
  if (!skipped_.empty()) skipped_ += "; ";
  skipped_ += what;
}

bool TransferReader::Unfinished() const {
  switch (Judge(buffer_.data(), buffer_.size())) {
    case Header::kNeedMore:
      return true;
    case Header::kPlausible:
      return buffer_.size() < ReadU32At(buffer_.data() + 4);
    case Header::kImplausible:
      break;
  }
  return false;
}

void TransferReader::Feed(const std::uint8_t* data, std::size_t size) {
  // A transfer still waiting for its rest while the new read starts a
  // plausible message of its own was cut short: it is dropped rather than
  // completed with the start of the next message. (The rest of a transfer
  // starts with its length, a field or payload, and looks like a message
  // header only by rare chance.)
  if (!buffer_.empty() && Unfinished() && Judge(data, size) == Header::kPlausible) {
    Note("transfer cut short after " + std::to_string(buffer_.size()) + " bytes dropped");
    buffer_.clear();
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<Bytes> TransferReader::Next(std::string* error) {
  std::optional<Bytes> out;
  for (;;) {
    if (buffer_.empty()) break;
    const Header header = Judge(buffer_.data(), buffer_.size());
    if (header == Header::kImplausible) {
      // Skip to the next place where a plausible header starts (or may,
      // once more bytes come).
      std::size_t at = 1;
      while (at < buffer_.size() && Judge(buffer_.data() + at, buffer_.size() - at) == Header::kImplausible) ++at;
      Note(std::to_string(at) + " bytes without a plausible message header dropped");
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
      continue;
    }
    if (header == Header::kNeedMore) break;
    const std::uint32_t length = ReadU32At(buffer_.data() + 4);
    if (buffer_.size() < length) break;
    out.emplace(buffer_.begin(), buffer_.begin() + length);
    buffer_.erase(buffer_.begin(), buffer_.begin() + length);
    break;
  }
  if (error && !skipped_.empty()) *error += (error->empty() ? "" : "; ") + skipped_;
  skipped_.clear();
  return out;
}

}  // namespace mbim
