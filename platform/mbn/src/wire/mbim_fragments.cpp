/*
 * Turns single transfers into whole MBIM messages. Add checks the header, finishes messages of the
 * unfragmented types at once, and collects fragmented ones in partial_ until their last fragment
 * arrives. Fragments of one message must come in order, but those of different messages may be
 * interleaved. An error found in a later fragment drops the message it belongs to, so its sender
 * has to begin again at fragment 0.
 */
#include "mbn/mbim_fragments.h"

#include <algorithm>

namespace mbim {

namespace {

MessageAssembler::Outcome Error(std::uint32_t tid, std::uint32_t code, std::string why) {
  MessageAssembler::Outcome o;
  o.result = MessageAssembler::Result::kError;
  o.transactionId = tid;
  o.error = code;
  o.why = std::move(why);
  return o;
}

MessageAssembler::Outcome Whole(Message m) {
  MessageAssembler::Outcome o;
  o.result = MessageAssembler::Result::kMessage;
  o.transactionId = m.transactionId;
  o.message = std::move(m);
  return o;
}

}  // namespace

MessageAssembler::Outcome MessageAssembler::Add(const Bytes& transfer) {
  const auto header = ReadHeader(transfer);
  if (!header) return Error(0, kErrorLengthMismatch, "transfer shorter than a header");
  const std::uint32_t tid = header->transactionId;
  if (header->length != transfer.size())
    return Error(tid, kErrorLengthMismatch, "MessageLength " + std::to_string(header->length) + " on a transfer of " +
                                                std::to_string(transfer.size()) + " bytes");
  ByteReader r(transfer);
  r.Skip(kHeaderSize);

  Message m;
  m.type = header->type;
  m.transactionId = tid;
  if (!IsFragmentable(m.type)) {
    switch (m.type) {
      case kOpenMsg: m.maxControlTransfer = r.U32(); break;
      case kOpenDone:
      case kCloseDone: m.status = r.U32(); break;
      case kHostErrorMsg:
      case kFunctionErrorMsg: m.errorStatus = r.U32(); break;
      case kCloseMsg: break;
      default: return Error(tid, kErrorUnknown, std::string("unknown message type ") + std::to_string(m.type));
    }
    // These types have a fixed size, so leftover bytes are as wrong as missing ones.
    if (!r.ok() || r.remaining() != 0) return Error(tid, kErrorLengthMismatch, "wrong length for its type");
    return Whole(std::move(m));
  }

  const std::uint32_t total = r.U32();
  const std::uint32_t current = r.U32();
  if (!r.ok()) return Error(tid, kErrorLengthMismatch, "fragment header cut short");
  if (total == 0 || current >= total) return Error(tid, kErrorFragmentOutOfSequence, "fragment number out of range");

  // Both transaction id and type must match, so a command and its answer under the same id are
  // collected apart.
  auto it = std::find_if(partial_.begin(), partial_.end(), [&](const Partial& p) {
    return p.message.transactionId == tid && p.message.type == m.type;
  });
  if (current == 0) {
    // This happens before the new fields are read, so a malformed first fragment discards the old
    // message too.
    if (it != partial_.end()) partial_.erase(it);  // a new message replaces an unfinished one
    m.service = r.ReadUuid();
    m.cid = r.U32();
    if (m.type == kCommandMsg) m.commandType = r.U32();
    if (m.type == kCommandDone) m.status = r.U32();
    // The length covers the whole information buffer, not this fragment's share: with 100 bytes in
    // two fragments, the first says 100 and may carry 60.
    const std::uint32_t length = r.U32();
    if (!r.ok()) return Error(tid, kErrorLengthMismatch, "fixed fields cut short");
    if (length > kMaxInformationBuffer) return Error(tid, kErrorMaxTransfer, "information buffer too large");
    if (r.remaining() > length) return Error(tid, kErrorLengthMismatch, "more data than the buffer length");
    m.info.assign(r.current(), r.current() + r.remaining());
    if (total == 1) {
      if (m.info.size() != length) return Error(tid, kErrorLengthMismatch, "information buffer cut short");
      return Whole(std::move(m));
    }
    // When the table is full, the message begun longest ago is given up; its later fragments then
    // fail as lacking a first part.
    if (partial_.size() >= kMaxPartial) partial_.pop_front();
    // The 1 is the number of the fragment expected next.
    partial_.push_back({std::move(m), total, 1, length});
    return {};
  }

  if (it == partial_.end()) return Error(tid, kErrorFragmentOutOfSequence, "fragment without its first part");
  // A repeated or skipped fragment, or one with another total, ends the whole message.
  if (it->total != total || it->next != current) {
    partial_.erase(it);
    return Error(tid, kErrorFragmentOutOfSequence, "fragment out of sequence");
  }
  // Cannot wrap, because the data held never exceeds the expected length.
  const std::size_t room = it->expected - it->message.info.size();
  if (r.remaining() > room) {
    partial_.erase(it);
    return Error(tid, kErrorLengthMismatch, "fragments hold more than the buffer length");
  }
  it->message.info.insert(it->message.info.end(), r.current(), r.current() + r.remaining());
  ++it->next;
  if (it->next < total) return {};
  // Moved out first, since erasing invalidates the iterator.
  Partial done = std::move(*it);
  partial_.erase(it);
  if (done.message.info.size() != done.expected)
    return Error(tid, kErrorLengthMismatch, "fragments hold less than the buffer length");
  return Whole(std::move(done.message));
}

}  // namespace mbim
