// Information buffers of the basic-connect service (MBIM 1.0) that the
// Mobile Broadband layer and the simulator exchange. Texts are UTF-16LE,
// placed after the fixed fields, each at a 4-byte aligned offset counted from
// the start of the information buffer and named by an (offset, size) pair;
// an empty text is (0, 0).
//
// Requests: every query listed here has an empty buffer except CONNECT,
// whose query carries the SessionId u32 (further bytes are ignored).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mbn/mbim_bytes.h"
#include "mbn/mbim_uuid.h"

namespace mbim {

enum BasicConnectCid : std::uint32_t {
  kCidDeviceCaps = 1,
  kCidSubscriberReadyStatus = 2,
  kCidRadioState = 3,
  kCidPin = 4,
  kCidHomeProvider = 6,
  kCidRegisterState = 9,
  kCidPacketService = 10,
  kCidSignalState = 11,
  kCidConnect = 12,
  kCidDeviceServices = 16,
};

// DeviceType, CellularClass, VoiceClass, SimClass, DataClass, SmsCaps,
// ControlCaps, MaxSessions (u32 each), then the texts CustomDataClass,
// DeviceId, FirmwareInfo, HardwareInfo.
struct DeviceCaps {
  std::uint32_t deviceType = 0, cellularClass = 0, voiceClass = 0, simClass = 0, dataClass = 0, smsCaps = 0,
                controlCaps = 0, maxSessions = 0;
  std::wstring customDataClass, deviceId, firmwareInfo, hardwareInfo;
};

// ReadyState u32, SubscriberId text, SimIccId text, ReadyInfo u32,
// ElementCount u32 (telephone numbers; always 0 here).
struct SubscriberReadyStatus {
  std::uint32_t readyState = 0;
  std::wstring subscriberId, simIccId;
  std::uint32_t readyInfo = 0;
};

// HwRadioState u32, SwRadioState u32 (0 off, 1 on).
struct RadioState {
  std::uint32_t hardware = 1, software = 1;
};

// NwError, RegisterState, RegisterMode, AvailableDataClasses,
// CurrentCellularClass (u32 each), ProviderId, ProviderName, RoamingText
// (texts), RegistrationFlag u32.
struct RegistrationState {
  std::uint32_t nwError = 0, registerState = 0, registerMode = 0, availableDataClasses = 0, currentCellularClass = 0;
  std::wstring providerId, providerName, roamingText;
  std::uint32_t registrationFlag = 0;
};

// NwError, PacketServiceState, HighestAvailableDataClass (u32 each),
// UplinkSpeed u64, DownlinkSpeed u64.
struct PacketService {
  std::uint32_t nwError = 0, state = 0, highestAvailableDataClass = 0;
  std::uint64_t uplinkSpeed = 0, downlinkSpeed = 0;
};

// Rssi (0-31, 99 unknown), ErrorRate, SignalStrengthInterval, RssiThreshold,
// ErrorRateThreshold (u32 each).
struct SignalState {
  std::uint32_t rssi = 99, errorRate = 99, interval = 0, rssiThreshold = 0, errorRateThreshold = 0;
};

// SessionId, ActivationState, VoiceCallState, IPType (u32 each),
// ContextType (16), NwError u32.
struct ConnectInfo {
  std::uint32_t sessionId = 0, activationState = 0, voiceCallState = 0, ipType = 0;
  Uuid contextType;
  std::uint32_t nwError = 0;
};

// DeviceServicesCount u32, MaxDssSessions u32, one (offset, size) pair per
// service, then each element: DeviceServiceId (16), DssPayload u32,
// MaxDssInstances u32, CidCount u32, CidCount x u32.
struct DeviceServiceElement {
  Uuid service;
  std::uint32_t dssPayload = 0, maxDssInstances = 0;
  std::vector<std::uint32_t> cids;
};
struct DeviceServices {
  std::uint32_t maxDssSessions = 0;
  std::vector<DeviceServiceElement> services;
};

Bytes EncodeDeviceCaps(const DeviceCaps& v);
Bytes EncodeSubscriberReadyStatus(const SubscriberReadyStatus& v);
Bytes EncodeRadioState(const RadioState& v);
Bytes EncodeRegistrationState(const RegistrationState& v);
Bytes EncodePacketService(const PacketService& v);
Bytes EncodeSignalState(const SignalState& v);
Bytes EncodeConnectInfo(const ConnectInfo& v);
Bytes EncodeDeviceServices(const DeviceServices& v);

std::optional<DeviceCaps> DecodeDeviceCaps(const Bytes& b);
std::optional<SubscriberReadyStatus> DecodeSubscriberReadyStatus(const Bytes& b);
std::optional<RadioState> DecodeRadioState(const Bytes& b);
std::optional<RegistrationState> DecodeRegistrationState(const Bytes& b);
std::optional<PacketService> DecodePacketService(const Bytes& b);
std::optional<SignalState> DecodeSignalState(const Bytes& b);
std::optional<ConnectInfo> DecodeConnectInfo(const Bytes& b);
std::optional<DeviceServices> DecodeDeviceServices(const Bytes& b);

}  // namespace mbim
