// The RF entries: capability, APT block information and transfer, push TX
// and continuous RX. Each sends its scalars and input records to the target
// and copies the answer, whose size the entry knows, into the caller's
// records; nothing is written to them unless the target answered with 0.
#include <cstring>

#include "meta_entries.h"
#include "meta_handles.h"

namespace metacore::entries {

namespace {

// Starts a payload with the time-out, the first word of every request in this group. A negative
// value would be written as a huge unsigned number, but Call refuses it before the payload is
// sent.
PayloadWriter Timed(int timeoutMs) {
  PayloadWriter w;
  w.U32(static_cast<std::uint32_t>(timeoutMs));
  return w;
}

// Sends the finished payload and asks for an answer of exactly the size the caller's records need.
// The entries copy or decode the answer without checking its length themselves, so they rely on
// kOk meaning that answerSize bytes are there.
int Call(int h, std::uint32_t ordinal, int timeoutMs, PayloadWriter& w, Bytes& answer, long answerSize) {
  if (timeoutMs < 0) return kInvalidArgument;
  return CallTarget(h, ordinal, w.Take(), timeoutMs, answer, answerSize);
}

// Shared by the capability entries whose caller states both sizes. Both must equal the sizes this
// library knows, so a caller built with another record layout gets kInvalidArgument instead of a
// partly filled or overrun record. The payload is the time-out, the request bytes and then the
// record size.
int RecordCall(int h, std::uint32_t ordinal, int timeoutMs, const void* request, int requestSize, void* record,
               int recordSize, int expectedRecordSize) {
  if (!request || requestSize != kCapabilityRequestSize || !record || recordSize != expectedRecordSize)
    return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.Raw(request, static_cast<std::size_t>(requestSize)).U32(static_cast<std::uint32_t>(recordSize));
  Bytes answer;
  const int r = Call(h, ordinal, timeoutMs, w, answer, recordSize);
  if (r == kOk) std::memcpy(record, answer.data(), answer.size());
  return r;
}

// The sizes of the twelve capability-list buffers: the counts with their
// entry sizes; buffers 6, 7, 10 and 11 have fixed sizes and are passed or
// not by the flags.
long CapabilityBufferSize(int index, std::uint32_t count) {
  // Bytes per entry, by buffer index; the zeros are placeholders for the buffers that return a
  // fixed size below. With a count of 5, buffer 1 takes 12 * 5 = 60 bytes, while buffer 6 takes
  // 610 whatever its count.
  static constexpr long kEntry[kCapabilityBuffers] = {4, 12, 12, 24, 4, 10, 0, 0, 6, 28, 0, 0};
  if (index == 6 || index == 7) return 610;
  if (index == 10 || index == 11) return 1108;
  return kEntry[index] * static_cast<long>(count);
}

// Sends the time-out and the kind, read through its pointer, and fills a record whose size the
// ordinal fixes. The caller passes no size, so its record must have room for all of `size`.
int FixedCapability(int h, std::uint32_t ordinal, int timeoutMs, const std::uint32_t* kind, void* record,
                    int size) {
  if (!kind || !record) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.U32(*kind);
  Bytes answer;
  const int r = Call(h, ordinal, timeoutMs, w, answer, size);
  if (r == kOk) std::memcpy(record, answer.data(), answer.size());
  return r;
}

// Fetches three lists in one answer, laid end to end. Words 1 to 3 of the request are their entry
// counts; lists 1 and 2 have 4-byte entries, and only the third list's entry size differs between
// the two callers.
int BlockInfoLists(int h, std::uint32_t ordinal, int timeoutMs, const std::uint32_t* request, void* list1,
                   void* list2, void* list3, long entrySize) {
  if (!request) return kInvalidArgument;
  // Counts of 2, 1 and 3 with 20-byte entries give 8, 4 and 60 bytes: an answer of 72 in which
  // list 3 starts at offset 12. The long factors keep the products out of 32-bit unsigned
  // arithmetic where long is 64 bits wide.
  const long size1 = 4L * request[1], size2 = 4L * request[2], size3 = entrySize * request[3];
  // A list may be null only when its count is zero; the copies below skip such a list.
  if ((size1 && !list1) || (size2 && !list2) || (size3 && !list3)) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  for (int i = 0; i < 4; ++i) w.U32(request[i]);
  Bytes answer;
  const int r = Call(h, ordinal, timeoutMs, w, answer, size1 + size2 + size3);
  if (r != kOk) return r;
  const std::uint8_t* p = answer.data();
  if (size1) std::memcpy(list1, p, static_cast<std::size_t>(size1));
  if (size2) std::memcpy(list2, p + size1, static_cast<std::size_t>(size2));
  if (size3) std::memcpy(list3, p + size1 + size2, static_cast<std::size_t>(size3));
  return kOk;
}

// Like FixedCapability, but the selecting word comes by value, so only the record pointer needs a
// check.
int BlockInfoFixed(int h, std::uint32_t ordinal, int timeoutMs, std::uint32_t rat, void* record, int size) {
  if (!record) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.U32(rat);
  Bytes answer;
  const int r = Call(h, ordinal, timeoutMs, w, answer, size);
  if (r == kOk) std::memcpy(record, answer.data(), answer.size());
  return r;
}

// The APT transfers: a refusal (result 11) comes without a response; any
// other answer carries the whole response record, whose L1 status tells the
// caller the outcome.
int Transfer(int h, std::uint32_t ordinal, int timeoutMs, const void* request, int requestSize, void* response,
             int responseSize) {
  // Only the pointers can be checked here. The sizes are constants of the two callers, so both
  // buffers must be at least that large.
  if (!request || !response) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.Raw(request, static_cast<std::size_t>(requestSize));
  Bytes answer;
  const int r = Call(h, ordinal, timeoutMs, w, answer, responseSize);
  if (r == kOk) std::memcpy(response, answer.data(), answer.size());
  return r;
}

}  // namespace

int LteCapability(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize) {
  return RecordCall(h, kLteCapability, timeoutMs, request, requestSize, record, recordSize, kLteCapabilitySize);
}

int MultiRatCapability(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize) {
  return RecordCall(h, kMultiRatCapability, timeoutMs, request, requestSize, record, recordSize,
                    kMultiRatCapabilitySize);
}

int NrCaConfig(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize) {
  return RecordCall(h, kNrCaConfig, timeoutMs, request, requestSize, record, recordSize, kNrCaConfigSize);
}

// Asks for kCapabilityCountWords counts, and the caller's array must hold that many. The flags
// travel as exactly 0 or 1, so a caller's TRUE of any non-zero value means the same to the target.
int CapabilityCounts(int h, int timeoutMs, const std::uint32_t* kind, std::uint32_t* counts, int flagExtended,
                     int flagLongRoutes) {
  if (!kind || !counts) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.U32(*kind).U32(flagExtended ? 1 : 0).U32(flagLongRoutes ? 1 : 0);
  Bytes answer;
  const int r = Call(h, kCapabilityCounts, timeoutMs, w, answer, 4 * kCapabilityCountWords);
  // Decoded word by word, which gives the right numbers whatever the host's byte order.
  if (r == kOk)
    for (int i = 0; i < kCapabilityCountWords; ++i) counts[i] = GetU32(answer.data() + 4 * i);
  return r;
}

// Fetches up to kCapabilityBuffers lists in one exchange. The request goes out as one leading word
// and the count words, followed by the flags and the byte size wanted for each buffer. Those sizes
// also cut the answer apart again, so both loops must go through the buffers in the same order.
int CapabilityLists(int h, int timeoutMs, const std::uint32_t* request, void* const* buffers, int flagExtended,
                    int flagLongRoutes) {
  if (!request || !buffers) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  for (int i = 0; i <= kCapabilityCountWords; ++i) w.U32(request[i]);
  w.U32(flagExtended ? 1 : 0).U32(flagLongRoutes ? 1 : 0);
  // The target fills the buffers passed, one after the other.
  long total = 0;
  long sizes[kCapabilityBuffers];
  for (int i = 0; i < kCapabilityBuffers; ++i) {
    // The count of buffer i is word 1 + i, after the leading word. A null buffer is announced with
    // size 0 and takes no room in the answer, even if its count is not zero. With counts 3 and 2,
    // buffers 0 and 1 take 12 and 24 bytes, so the next buffer passed starts at offset 36.
    sizes[i] = buffers[i] ? CapabilityBufferSize(i, request[1 + i]) : 0;
    w.U32(static_cast<std::uint32_t>(sizes[i]));
    total += sizes[i];
  }
  Bytes answer;
  const int r = Call(h, kCapabilityLists, timeoutMs, w, answer, total);
  if (r != kOk) return r;
  long at = 0;
  for (int i = 0; i < kCapabilityBuffers; ++i) {
    if (sizes[i]) std::memcpy(buffers[i], answer.data() + at, static_cast<std::size_t>(sizes[i]));
    at += sizes[i];
  }
  return kOk;
}

int FixedCapabilityShort(int h, int timeoutMs, const std::uint32_t* kind, void* record) {
  return FixedCapability(h, kFixedCapabilityShort, timeoutMs, kind, record, kFixedCapabilityShortSize);
}

int FixedCapabilityLong(int h, int timeoutMs, const std::uint32_t* kind, void* record) {
  return FixedCapability(h, kFixedCapabilityLong, timeoutMs, kind, record, kFixedCapabilityLongSize);
}

// The answer is three words, 12 bytes, and the three counts are set together or not at all.
int AptBlockInfoCounts(int h, int timeoutMs, std::uint32_t rat, std::uint32_t* count1, std::uint32_t* count2,
                       std::uint32_t* count3, int flagLongEntries) {
  if (!count1 || !count2 || !count3) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.U32(rat).U32(flagLongEntries ? 1 : 0);
  Bytes answer;
  const int r = Call(h, kAptBlockInfoCounts, timeoutMs, w, answer, 12);
  if (r == kOk) {
    *count1 = GetU32(answer.data());
    *count2 = GetU32(answer.data() + 4);
    *count3 = GetU32(answer.data() + 8);
  }
  return r;
}

// Differs from AptBlockInfoLists16 only in the ordinal and the size of a third-list entry, 20
// bytes against 16; the caller's list3 must be laid out to match.
int AptBlockInfoLists20(int h, int timeoutMs, const std::uint32_t* request, void* list1, void* list2, void* list3) {
  return BlockInfoLists(h, kAptBlockInfoLists20, timeoutMs, request, list1, list2, list3, 20);
}

int AptBlockInfoLists16(int h, int timeoutMs, const std::uint32_t* request, void* list1, void* list2, void* list3) {
  return BlockInfoLists(h, kAptBlockInfoLists16, timeoutMs, request, list1, list2, list3, 16);
}

int AptBlockInfoLong(int h, int timeoutMs, std::uint32_t rat, void* record) {
  return BlockInfoFixed(h, kAptBlockInfoLong, timeoutMs, rat, record, kAptBlockInfoLongSize);
}

int AptBlockInfoShort(int h, int timeoutMs, std::uint32_t rat, void* record) {
  return BlockInfoFixed(h, kAptBlockInfoShort, timeoutMs, rat, record, kAptBlockInfoShortSize);
}

int AptReceive(int h, int timeoutMs, const void* request, void* response) {
  return Transfer(h, kAptReceive, timeoutMs, request, kAptReceiveRequestSize, response, kAptReceiveResponseSize);
}

int AptSend(int h, int timeoutMs, const void* request, void* response) {
  return Transfer(h, kAptSend, timeoutMs, request, kAptSendRequestSize, response, kAptSendResponseSize);
}

// The answer is a single word, stored in *out as a signed number; on failure *out keeps its old
// value.
int PushTxOn(int h, int timeoutMs, const void* request, int* out) {
  if (!request || !out) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.Raw(request, kPushTxRequestSize);
  Bytes answer;
  const int r = Call(h, kPushTxOn, timeoutMs, w, answer, 4);
  if (r == kOk) *out = static_cast<int>(GetU32(answer.data()));
  return r;
}

// Stopping needs no data beyond the time-out, and the answer carries no payload, so the result
// code is all the caller gets.
int PushTxOff(int h, int timeoutMs) {
  PayloadWriter w = Timed(timeoutMs);
  Bytes answer;
  return Call(h, kPushTxOff, timeoutMs, w, answer, 0);
}

int ContinuousRxOn(int h, int timeoutMs, const void* request) {
  if (!request) return kInvalidArgument;
  PayloadWriter w = Timed(timeoutMs);
  w.Raw(request, kContinuousRxRequestSize);
  Bytes answer;
  return Call(h, kContinuousRxOn, timeoutMs, w, answer, 0);
}

// The third parameter is ignored and not sent. It keeps the parameter list in line with
// ContinuousRxOn.
int ContinuousRxOff(int h, int timeoutMs, const void* /*request: always null*/) {
  PayloadWriter w = Timed(timeoutMs);
  Bytes answer;
  return Call(h, kContinuousRxOff, timeoutMs, w, answer, 0);
}

}  // namespace metacore::entries
