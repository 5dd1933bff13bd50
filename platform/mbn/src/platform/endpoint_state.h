// What a function last reported on the basic-connect service: the answers
// to the queries made when it was opened, kept up to date by its
// indications. A value never reported is empty.
#pragma once

#include <optional>

#include "mbn/mbim_basic_connect.h"

namespace mbn::detail {

struct EndpointState {
  std::optional<mbim::DeviceCaps> caps;
  std::optional<mbim::SubscriberReadyStatus> ready;
  std::optional<mbim::RadioState> radio;
  std::optional<mbim::RegistrationState> registration;
  std::optional<mbim::PacketService> packet;
  std::optional<mbim::SignalState> signal;
  std::optional<mbim::ConnectInfo> connect;
  std::optional<mbim::DeviceServices> services;

  // Takes a basic-connect answer or indication; false when the buffer does
  // not decode (the old value stays).
  bool Take(std::uint32_t cid, const mbim::Bytes& info);
};

// Whether a subscriber ready status names another subscriber or SIM than the
// one known before it (nothing known counts as no subscriber and no SIM).
bool SubscriberChanged(const std::optional<mbim::SubscriberReadyStatus>& before,
                       const std::optional<mbim::SubscriberReadyStatus>& after);

}  // namespace mbn::detail
