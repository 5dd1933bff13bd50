#include "mbn/mbim_basic_connect.h"

namespace mbim {

namespace {

Bytes Utf16(const std::wstring& text) {
  Bytes out;
  auto unit = [&](std::uint32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  for (wchar_t wc : text) {
    std::uint32_t c = static_cast<std::uint32_t>(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

std::wstring FromUtf16(const std::uint8_t* p, std::size_t size) {
  std::wstring out;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    std::uint32_t u = p[i] | (std::uint32_t{p[i + 1]} << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < size) {
      const std::uint32_t lo = p[i + 2] | (std::uint32_t{p[i + 3]} << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    out.push_back(static_cast<wchar_t>(u));
  }
  return out;
}

// Fixed fields first; the texts are appended after them by Finish.
class InfoBuilder {
 public:
  InfoBuilder() : w_(out_) {}
  void U32(std::uint32_t v) { w_.U32(v); }
  void U64(std::uint64_t v) { w_.U64(v); }
  void Put(const Uuid& u) { w_.Put(u); }
  void Text(const std::wstring& s) {
    texts_.push_back({w_.size(), Utf16(s)});
    w_.U32(0);
    w_.U32(0);
  }
  Bytes Finish() {
    for (auto& [at, data] : texts_) {
      if (data.empty()) continue;
      while (out_.size() % 4) out_.push_back(0);
      w_.PatchU32(at, static_cast<std::uint32_t>(out_.size()));
      w_.PatchU32(at + 4, static_cast<std::uint32_t>(data.size()));
      w_.Put(data);
    }
    while (out_.size() % 4) out_.push_back(0);
    return std::move(out_);
  }

 private:
  Bytes out_;
  ByteWriter w_;
  std::vector<std::pair<std::size_t, Bytes>> texts_;
};

// Reads an (offset, size) pair and the text it names; a pair outside the
// buffer fails the reader.
std::wstring ReadText(ByteReader& r, const Bytes& b) {
  const std::uint32_t offset = r.U32();
  const std::uint32_t size = r.U32();
  if (!r.ok()) return {};
  if (size == 0) return {};
  if (offset > b.size() || size > b.size() - offset || size % 2) {
    r.Fail();
    return {};
  }
  return FromUtf16(b.data() + offset, size);
}

template <typename T>
std::optional<T> Ok(const ByteReader& r, T v) {
  if (!r.ok()) return std::nullopt;
  return v;
}

}  // namespace

Bytes EncodeDeviceCaps(const DeviceCaps& v) {
  InfoBuilder b;
  for (std::uint32_t x : {v.deviceType, v.cellularClass, v.voiceClass, v.simClass, v.dataClass, v.smsCaps,
                          v.controlCaps, v.maxSessions})
    b.U32(x);
  b.Text(v.customDataClass);
  b.Text(v.deviceId);
  b.Text(v.firmwareInfo);
  b.Text(v.hardwareInfo);
  return b.Finish();
}

std::optional<DeviceCaps> DecodeDeviceCaps(const Bytes& b) {
  ByteReader r(b);
  DeviceCaps v;
  v.deviceType = r.U32();
  v.cellularClass = r.U32();
  v.voiceClass = r.U32();
  v.simClass = r.U32();
  v.dataClass = r.U32();
  v.smsCaps = r.U32();
  v.controlCaps = r.U32();
  v.maxSessions = r.U32();
  v.customDataClass = ReadText(r, b);
  v.deviceId = ReadText(r, b);
  v.firmwareInfo = ReadText(r, b);
  v.hardwareInfo = ReadText(r, b);
  return Ok(r, std::move(v));
}

Bytes EncodeSubscriberReadyStatus(const SubscriberReadyStatus& v) {
  InfoBuilder b;
  b.U32(v.readyState);
  b.Text(v.subscriberId);
  b.Text(v.simIccId);
  b.U32(v.readyInfo);
  b.U32(0);
  return b.Finish();
}

std::optional<SubscriberReadyStatus> DecodeSubscriberReadyStatus(const Bytes& b) {
  ByteReader r(b);
  SubscriberReadyStatus v;
  v.readyState = r.U32();
  v.subscriberId = ReadText(r, b);
  v.simIccId = ReadText(r, b);
  v.readyInfo = r.U32();
  r.U32();  // telephone numbers are not used
  return Ok(r, std::move(v));
}

Bytes EncodeRadioState(const RadioState& v) {
  InfoBuilder b;
  b.U32(v.hardware);
  b.U32(v.software);
  return b.Finish();
}

std::optional<RadioState> DecodeRadioState(const Bytes& b) {
  ByteReader r(b);
  RadioState v;
  v.hardware = r.U32();
  v.software = r.U32();
  return Ok(r, v);
}

Bytes EncodeRegistrationState(const RegistrationState& v) {
  InfoBuilder b;
  for (std::uint32_t x : {v.nwError, v.registerState, v.registerMode, v.availableDataClasses, v.currentCellularClass})
    b.U32(x);
  b.Text(v.providerId);
  b.Text(v.providerName);
  b.Text(v.roamingText);
  b.U32(v.registrationFlag);
  return b.Finish();
}

std::optional<RegistrationState> DecodeRegistrationState(const Bytes& b) {
  ByteReader r(b);
  RegistrationState v;
  v.nwError = r.U32();
  v.registerState = r.U32();
  v.registerMode = r.U32();
  v.availableDataClasses = r.U32();
  v.currentCellularClass = r.U32();
  v.providerId = ReadText(r, b);
  v.providerName = ReadText(r, b);
  v.roamingText = ReadText(r, b);
  v.registrationFlag = r.U32();
  return Ok(r, std::move(v));
}

Bytes EncodePacketService(const PacketService& v) {
  InfoBuilder b;
  b.U32(v.nwError);
  b.U32(v.state);
  b.U32(v.highestAvailableDataClass);
  b.U64(v.uplinkSpeed);
  b.U64(v.downlinkSpeed);
  return b.Finish();
}

std::optional<PacketService> DecodePacketService(const Bytes& b) {
  ByteReader r(b);
  PacketService v;
  v.nwError = r.U32();
  v.state = r.U32();
  v.highestAvailableDataClass = r.U32();
  v.uplinkSpeed = r.U64();
  v.downlinkSpeed = r.U64();
  return Ok(r, v);
}

Bytes EncodeSignalState(const SignalState& v) {
  InfoBuilder b;
  for (std::uint32_t x : {v.rssi, v.errorRate, v.interval, v.rssiThreshold, v.errorRateThreshold}) b.U32(x);
  return b.Finish();
}

std::optional<SignalState> DecodeSignalState(const Bytes& b) {
  ByteReader r(b);
  SignalState v;
  v.rssi = r.U32();
  v.errorRate = r.U32();
  v.interval = r.U32();
  v.rssiThreshold = r.U32();
  v.errorRateThreshold = r.U32();
  return Ok(r, v);
}

Bytes EncodeConnectInfo(const ConnectInfo& v) {
  InfoBuilder b;
  b.U32(v.sessionId);
  b.U32(v.activationState);
  b.U32(v.voiceCallState);
  b.U32(v.ipType);
  b.Put(v.contextType);
  b.U32(v.nwError);
  return b.Finish();
}

std::optional<ConnectInfo> DecodeConnectInfo(const Bytes& b) {
  ByteReader r(b);
  ConnectInfo v;
  v.sessionId = r.U32();
  v.activationState = r.U32();
  v.voiceCallState = r.U32();
  v.ipType = r.U32();
  v.contextType = r.ReadUuid();
  v.nwError = r.U32();
  return Ok(r, v);
}

Bytes EncodeDeviceServices(const DeviceServices& v) {
  Bytes out;
  ByteWriter w(out);
  w.U32(static_cast<std::uint32_t>(v.services.size()));
  w.U32(v.maxDssSessions);
  const std::size_t refs = out.size();
  for (std::size_t i = 0; i < v.services.size(); ++i) {
    w.U32(0);
    w.U32(0);
  }
  for (std::size_t i = 0; i < v.services.size(); ++i) {
    const auto& e = v.services[i];
    const std::size_t at = out.size();
    w.Put(e.service);
    w.U32(e.dssPayload);
    w.U32(e.maxDssInstances);
    w.U32(static_cast<std::uint32_t>(e.cids.size()));
    for (std::uint32_t c : e.cids) w.U32(c);
    w.PatchU32(refs + 8 * i, static_cast<std::uint32_t>(at));
    w.PatchU32(refs + 8 * i + 4, static_cast<std::uint32_t>(out.size() - at));
  }
  return out;
}

std::optional<DeviceServices> DecodeDeviceServices(const Bytes& b) {
  ByteReader r(b);
  DeviceServices v;
  const std::uint32_t count = r.U32();
  v.maxDssSessions = r.U32();
  if (!r.ok() || count > b.size() / 8) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = r.U32();
    const std::uint32_t size = r.U32();
    if (!r.ok() || offset > b.size() || size > b.size() - offset) return std::nullopt;
    ByteReader e(b.data() + offset, size);
    DeviceServiceElement el;
    el.service = e.ReadUuid();
    el.dssPayload = e.U32();
    el.maxDssInstances = e.U32();
    const std::uint32_t cids = e.U32();
    if (!e.ok() || cids > e.remaining() / 4) return std::nullopt;
    for (std::uint32_t c = 0; c < cids; ++c) el.cids.push_back(e.U32());
    v.services.push_back(std::move(el));
  }
  return v;
}

}  // namespace mbim
