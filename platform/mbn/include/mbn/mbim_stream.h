// Cuts a byte stream from an MBIM character device into transfers by their
// MessageLength field. A device normally hands over one transfer per read,
// but a reader must not rely on it: a read may hold part of a transfer or
// several. A header is trusted only when it is plausible: a known message
// type; the one length of its type, or for the fragmented types a length up
// to the transfer size that holds the fixed fields of a first fragment; and
// a fragment count that a message of at most kMaxInformationBuffer bytes can
// need, with the fragment number below it.
// Bytes that do not start a plausible header are skipped up to the next one
// that does, and a transfer cut short (the next read starts a plausible
// header before it is whole) is dropped, so one broken transfer never
// swallows the answers after it. What was skipped is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mbn/mbim_bytes.h"

namespace mbim {

class TransferReader {
 public:
  // `maxTransfer`: the largest transfer the stream may carry (the size the
  // OPEN negotiated).
  explicit TransferReader(std::uint32_t maxTransfer);
  TransferReader();

  void Feed(const std::uint8_t* data, std::size_t size);
  // The next whole transfer, or nothing when more bytes are needed. `error`
  // tells what was skipped on the way, if anything.
  std::optional<Bytes> Next(std::string* error);
  std::size_t buffered() const { return buffer_.size(); }
  void Clear() {
    buffer_.clear();
    skipped_.clear();
  }

 private:
  enum class Header { kPlausible, kImplausible, kNeedMore };
  Header Judge(const std::uint8_t* at, std::size_t available) const;
  // Whether the buffer holds the start of a transfer that is not whole yet.
  bool Unfinished() const;
  void Note(const std::string& what);

  std::uint32_t maxTransfer_;
  Bytes buffer_;
  std::string skipped_;  // reported by the next call of Next
};

}  // namespace mbim
