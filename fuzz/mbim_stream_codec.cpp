// The MBIM byte stream and codec, as read from a device or a client socket:
// the transfer reader never hands over a transfer whose length disagrees
// with its header or exceeds the transfer size, the assembler's messages
// stay within their bounds and encode back (their transfers, read again,
// give the same message), and the basic-connect information buffers that
// decode encode back to buffers that decode the same.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_stream.h"

namespace {

using mbim::Bytes;

bool SameMessage(const mbim::Message& a, const mbim::Message& b) {
  return a.type == b.type && a.transactionId == b.transactionId && a.maxControlTransfer == b.maxControlTransfer &&
         a.status == b.status && a.errorStatus == b.errorStatus && a.service == b.service && a.cid == b.cid &&
         a.commandType == b.commandType && a.info == b.info;
}

// The message through Encode and back, one transfer per read as a device
// delivers them.
void CheckEncodesBack(const mbim::Message& m, std::uint32_t maxTransfer) {
  const std::vector<Bytes> transfers = mbim::Encode(m, maxTransfer);
  FUZZ_CHECK(!transfers.empty());
  mbim::TransferReader reader(std::max(maxTransfer, mbim::kMinControlTransfer));
  mbim::MessageAssembler assembler;
  std::optional<mbim::Message> back;
  for (const Bytes& t : transfers) {
    FUZZ_CHECK(t.size() <= std::max(maxTransfer, mbim::kMinControlTransfer));
    reader.Feed(t.data(), t.size());
    std::string error;
    auto got = reader.Next(&error);
    FUZZ_CHECK(got && *got == t && error.empty());
    auto outcome = assembler.Add(*got);
    FUZZ_CHECK(outcome.result != mbim::MessageAssembler::Result::kError);
    if (outcome.result == mbim::MessageAssembler::Result::kMessage) {
      FUZZ_CHECK(!back);
      back = std::move(outcome.message);
    }
  }
  FUZZ_CHECK(back && SameMessage(*back, m));
  FUZZ_CHECK(reader.buffered() == 0 && assembler.partialCount() == 0);
}

template <class Decode, class Encode>
void CheckBuffer(const Bytes& info, Decode decode, Encode encode) {
  const auto value = decode(info);
  if (!value) return;
  const Bytes again = encode(*value);
  const auto second = decode(again);
  FUZZ_CHECK(second.has_value());
  FUZZ_CHECK(encode(*second) == again);
}

void CheckBasicConnect(const Bytes& info) {
  CheckBuffer(info, mbim::DecodeDeviceCaps, mbim::EncodeDeviceCaps);
  CheckBuffer(info, mbim::DecodeSubscriberReadyStatus, mbim::EncodeSubscriberReadyStatus);
  CheckBuffer(info, mbim::DecodeRadioState, mbim::EncodeRadioState);
  CheckBuffer(info, mbim::DecodeRegistrationState, mbim::EncodeRegistrationState);
  CheckBuffer(info, mbim::DecodePacketService, mbim::EncodePacketService);
  CheckBuffer(info, mbim::DecodeSignalState, mbim::EncodeSignalState);
  CheckBuffer(info, mbim::DecodeConnectInfo, mbim::EncodeConnectInfo);
  CheckBuffer(info, mbim::DecodeDeviceServices, mbim::EncodeDeviceServices);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint32_t maxTransfer = static_cast<std::uint32_t>(
      mbim::kMinControlTransfer + in.Below(mbim::kMaxControlTransfer - mbim::kMinControlTransfer + 1));
  const std::size_t steerSize = in.Byte() % 32;
  const std::string_view steerBytes = in.Take(steerSize);
  FuzzInput steer(reinterpret_cast<const std::uint8_t*>(steerBytes.data()), steerBytes.size());
  const std::string_view stream = in.Rest();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());

  mbim::TransferReader reader(maxTransfer);
  mbim::MessageAssembler assembler;
  std::size_t handedOver = 0;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + steer.Below(2 * maxTransfer));
    reader.Feed(bytes + at, n);
    at += n;
    std::string error;
    while (auto transfer = reader.Next(&error)) {
      handedOver += transfer->size();
      const auto header = mbim::ReadHeader(*transfer);
      FUZZ_CHECK(header && header->length == transfer->size() && transfer->size() <= maxTransfer);
      auto outcome = assembler.Add(*transfer);
      FUZZ_CHECK(assembler.partialCount() <= mbim::MessageAssembler::kMaxPartial);
      if (outcome.result != mbim::MessageAssembler::Result::kMessage) continue;
      const mbim::Message& m = outcome.message;
      FUZZ_CHECK(m.info.size() <= mbim::kMaxInformationBuffer);
      CheckEncodesBack(m, maxTransfer);
      // And in the smallest transfers, so that any buffer is fragmented.
      CheckEncodesBack(m, mbim::kMinControlTransfer);
      CheckBasicConnect(m.info);
    }
    // What waits for more is at most one transfer.
    FUZZ_CHECK(reader.buffered() <= std::max<std::size_t>(maxTransfer, mbim::kHeaderSize));
  }
  FUZZ_CHECK(handedOver <= stream.size());
  // The raw bytes as an information buffer too: a device's answer carries
  // whatever it likes there.
  CheckBasicConnect(Bytes(bytes, bytes + stream.size()));
  return 0;
}
