/*
 * Turns a basic-connect buffer into one typed slot of EndpointState, the command id choosing both
 * the decoder and the slot. SubscriberChanged compares two ready statuses by their ids.
 */
#include "endpoint_state.h"

namespace mbn::detail {

namespace {

template <typename T>
bool Store(std::optional<T>& slot, std::optional<T> value) {
  // A failed decode returns before the assignment, which is what preserves the earlier report.
  if (!value) return false;
  slot = std::move(value);
  return true;
}

}  // namespace

bool EndpointState::Take(std::uint32_t cid, const mbim::Bytes& info) {
  switch (cid) {
    case mbim::kCidDeviceCaps: return Store(caps, mbim::DecodeDeviceCaps(info));
    case mbim::kCidSubscriberReadyStatus: return Store(ready, mbim::DecodeSubscriberReadyStatus(info));
    case mbim::kCidRadioState: return Store(radio, mbim::DecodeRadioState(info));
    case mbim::kCidRegisterState: return Store(registration, mbim::DecodeRegistrationState(info));
    case mbim::kCidPacketService: return Store(packet, mbim::DecodePacketService(info));
    case mbim::kCidSignalState: return Store(signal, mbim::DecodeSignalState(info));
    case mbim::kCidConnect: return Store(connect, mbim::DecodeConnectInfo(info));
    case mbim::kCidDeviceServices: return Store(services, mbim::DecodeDeviceServices(info));
    // An unhandled command id looks the same to the caller as a buffer that does not decode.
    default: return false;
  }
}

bool SubscriberChanged(const std::optional<mbim::SubscriberReadyStatus>& before,
                       const std::optional<mbim::SubscriberReadyStatus>& after) {
  // A missing status is compared as a default one, so two missing statuses are equal. A new ready
  // state with the same ids is no change.
  const mbim::SubscriberReadyStatus none;
  const auto& a = before ? *before : none;
  const auto& b = after ? *after : none;
  return a.subscriberId != b.subscriberId || a.simIccId != b.simIccId;
}

}  // namespace mbn::detail
