/*
 * Builds control messages and turns them into the byte transfers sent on the wire. The factory
 * functions fill just the fields their message type uses; Encode then writes those fields, as one
 * transfer for plain types or as numbered fragments for those IsFragmentable accepts. Lengths and
 * fragment counts are written as placeholders first and patched once the sizes are known.
 * ReadHeader goes the other way for the three leading words.
 */
#include "mbn/mbim_message.h"

#include <algorithm>

namespace mbim {

Message Message::Open(std::uint32_t tid, std::uint32_t maxControlTransfer) {
  Message m;
  m.type = kOpenMsg;
  m.transactionId = tid;
  m.maxControlTransfer = maxControlTransfer;
  return m;
}

Message Message::Close(std::uint32_t tid) {
  Message m;
  m.type = kCloseMsg;
  m.transactionId = tid;
  return m;
}

Message Message::Command(std::uint32_t tid, const Uuid& service, std::uint32_t cid, CommandType type, Bytes info) {
  Message m;
  m.type = kCommandMsg;
  m.transactionId = tid;
  m.service = service;
  m.cid = cid;
  m.commandType = type;
  m.info = std::move(info);
  return m;
}

Message Message::OpenDone(std::uint32_t tid, std::uint32_t status) {
  Message m;
  m.type = kOpenDone;
  m.transactionId = tid;
  m.status = status;
  return m;
}

Message Message::CloseDone(std::uint32_t tid, std::uint32_t status) {
  // Both answers carry just a status after the header, so only the type differs.
  Message m = OpenDone(tid, status);
  m.type = kCloseDone;
  return m;
}

Message Message::CommandDone(std::uint32_t tid, const Uuid& service, std::uint32_t cid, std::uint32_t status,
                             Bytes info) {
  Message m;
  m.type = kCommandDone;
  m.transactionId = tid;
  m.service = service;
  m.cid = cid;
  m.status = status;
  m.info = std::move(info);
  return m;
}

Message Message::Indicate(const Uuid& service, std::uint32_t cid, Bytes info) {
  Message m;
  m.type = kIndicateStatusMsg;
  // An indication answers no request, so it carries transaction id 0.
  m.transactionId = 0;
  m.service = service;
  m.cid = cid;
  m.info = std::move(info);
  return m;
}

Message Message::FunctionError(std::uint32_t tid, std::uint32_t error) {
  Message m;
  m.type = kFunctionErrorMsg;
  m.transactionId = tid;
  m.errorStatus = error;
  return m;
}

Message Message::HostError(std::uint32_t tid, std::uint32_t error) {
  Message m = FunctionError(tid, error);
  m.type = kHostErrorMsg;
  return m;
}

bool IsFragmentable(std::uint32_t type) {
  return type == kCommandMsg || type == kCommandDone || type == kIndicateStatusMsg;
}

namespace {

void Header3(ByteWriter& w, std::uint32_t type, std::uint32_t tid) {
  w.U32(type);
  w.U32(0);  // length, patched once known
  w.U32(tid);
}

// The patched length at offset 4 counts the header too: an OPEN is 12 header bytes plus one 4-byte
// field, so 16, while a CLOSE is 12.
Bytes Single(const Message& m) {
  Bytes out;
  ByteWriter w(out);
  Header3(w, m.type, m.transactionId);
  switch (m.type) {
    case kOpenMsg: w.U32(m.maxControlTransfer); break;
    case kOpenDone:
    case kCloseDone: w.U32(m.status); break;
    case kHostErrorMsg:
    case kFunctionErrorMsg: w.U32(m.errorStatus); break;
    default: break;  // CLOSE and unknown types: header only
  }
  w.PatchU32(4, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace

std::vector<Bytes> Encode(const Message& m, std::uint32_t maxTransfer) {
  if (!IsFragmentable(m.type)) return {Single(m)};
  // Small limits are raised first because the room computations below subtract header sizes from
  // this unsigned value and would wrap if it were smaller than them.
  maxTransfer = std::max(maxTransfer, kMinControlTransfer);

  Bytes fixed;
  ByteWriter w(fixed);
  Header3(w, m.type, m.transactionId);
  w.U32(1);  // total fragments, patched below
  w.U32(0);
  w.Put(m.service);
  w.U32(m.cid);
  if (m.type == kCommandMsg) w.U32(m.commandType);
  if (m.type == kCommandDone) w.U32(m.status);
  // This is the length of the whole information buffer, even when only part of it fits in the
  // first fragment.
  w.U32(static_cast<std::uint32_t>(m.info.size()));

  const std::size_t firstRoom = maxTransfer - fixed.size();
  const std::size_t restRoom = maxTransfer - kHeaderSize - kFragmentHeaderSize;
  std::size_t total = 1;
  // Rounds up the number of further fragments. With room for 10 bytes in the first, 20 in the
  // others and 45 bytes of info, 35 remain, (35 + 19) / 20 is 2, and the total is 3, carrying 10,
  // 20 and 15 bytes. The size test keeps the unsigned subtraction from wrapping when everything
  // fits at once.
  if (m.info.size() > firstRoom) total += (m.info.size() - firstRoom + restRoom - 1) / restRoom;

  std::vector<Bytes> out;
  std::size_t at = std::min(m.info.size(), firstRoom);
  fixed.insert(fixed.end(), m.info.begin(), m.info.begin() + static_cast<std::ptrdiff_t>(at));
  // The writer w refers to this buffer, so it must not be used after the move; the patches below
  // make their own writers.
  out.push_back(std::move(fixed));
  for (std::size_t i = 1; i < total; ++i) {
    Bytes part;
    ByteWriter pw(part);
    Header3(pw, m.type, m.transactionId);
    pw.U32(static_cast<std::uint32_t>(total));
    pw.U32(static_cast<std::uint32_t>(i));
    const std::size_t n = std::min(restRoom, m.info.size() - at);
    pw.Put(m.info.data() + at, n);
    at += n;
    out.push_back(std::move(part));
  }
  // Each fragment gets its own byte length at offset 4 and the shared total at offset 12, which
  // replaces the 1 written into the first.
  for (auto& part : out) {
    ByteWriter pw(part);
    pw.PatchU32(4, static_cast<std::uint32_t>(part.size()));
    pw.PatchU32(12, static_cast<std::uint32_t>(total));
  }
  return out;
}

std::optional<Header> ReadHeader(const Bytes& transfer) {
  // Only the presence of the three words is checked here; their values are returned as read, for
  // the caller to judge.
  if (transfer.size() < kHeaderSize) return std::nullopt;
  return Header{ReadU32At(transfer.data()), ReadU32At(transfer.data() + 4), ReadU32At(transfer.data() + 8)};
}

const char* MessageTypeName(std::uint32_t type) {
  switch (type) {
    case kOpenMsg: return "OPEN";
    case kCloseMsg: return "CLOSE";
    case kCommandMsg: return "COMMAND";
    case kHostErrorMsg: return "HOST_ERROR";
    case kOpenDone: return "OPEN_DONE";
    case kCloseDone: return "CLOSE_DONE";
    case kCommandDone: return "COMMAND_DONE";
    case kFunctionErrorMsg: return "FUNCTION_ERROR";
    case kIndicateStatusMsg: return "INDICATE_STATUS";
    default: return "unknown";
  }
}

}  // namespace mbim
