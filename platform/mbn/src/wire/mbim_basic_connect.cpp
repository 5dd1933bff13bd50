/*
 * Turns the information buffers of MBIM basic connect messages into structures and back. For most
 * of them an Encode or Decode function runs the structure's Fields overload with an InfoBuilder or
 * an InfoReader, so one field list fixes the layout both ways. Texts are stored as an (offset,
 * size) pair among the fixed fields, with their UTF-16 data behind those fields. The device
 * services buffer is a table of variable-sized elements and has its own code. Decoding yields
 * nullopt when a field, text or element does not fit the buffer.
 */
#include "mbn/mbim_basic_connect.h"

#include <concepts>
#include <type_traits>

namespace mbim {

namespace {

// Gives little-endian UTF-16 bytes without a terminator. A character above 0xFFFF becomes a
// surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00, stored as 3D D8
// 00 DE.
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
      // Values past the Unicode range become U+FFFD. A lone surrogate is below 0x10000 and is
      // written as it stands.
      unit(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

// Joins a high surrogate with the low one after it into one wchar_t. An unpaired surrogate is kept
// as a character of its own, and an odd last byte is ignored.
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

// Each buffer's layout is written once, as the list of its fields in order
// (Fields below), and serves both directions: the builder writes the fields
// it is handed, the reader reads them into the buffer's structure.

// Fixed fields first; the texts are appended after them by Finish.
class InfoBuilder {
 public:
  InfoBuilder() : w_(out_) {}
  void U32(std::uint32_t v) { w_.U32(v); }
  void U64(std::uint64_t v) { w_.U64(v); }
  void Id(const Uuid& u) { w_.Put(u); }
  // Reserves the pair as two zeros and remembers where it is, since the text's offset is known
  // only once all fixed fields are written. An empty text keeps the zeros.
  void Text(const std::wstring& s) {
    texts_.push_back({w_.size(), Utf16(s)});
    w_.U32(0);
    w_.U32(0);
  }
  // A u32 this layer does not use: written as 0.
  void Unused() { w_.U32(0); }
  // Appends each text on a 4-byte boundary and patches its pair with the offset from the buffer's
  // start and the size in bytes. Subscriber status has 28 fixed bytes: a first text of 3
  // characters goes to offset 28 with size 6, and the next, after 2 bytes of padding, to 36. Call
  // it once, as it moves the buffer out.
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
  // Writes into out_, so out_ has to be declared first.
  ByteWriter w_;
  std::vector<std::pair<std::size_t, Bytes>> texts_;
};

// Reads an (offset, size) pair and the text it names; a pair outside the
// buffer fails the reader.
std::wstring ReadText(ByteReader& r, const Bytes& b) {
  const std::uint32_t offset = r.U32();
  const std::uint32_t size = r.U32();
  if (!r.ok()) return {};
  // The offset of an empty text is not looked at.
  if (size == 0) return {};
  // The offset is checked first so that the subtraction cannot wrap. In a 40-byte buffer, offset
  // 36 with size 8 fails, because only 4 bytes are left. An odd size cannot be UTF-16.
  if (offset > b.size() || size > b.size() - offset || size % 2) {
    r.Fail();
    return {};
  }
  return FromUtf16(b.data() + offset, size);
}

// Reads fields in order; ok() tells whether all of them were there.
class InfoReader {
 public:
  explicit InfoReader(const Bytes& b) : b_(b), r_(b) {}
  void U32(std::uint32_t& v) { v = r_.U32(); }
  void U64(std::uint64_t& v) { v = r_.U64(); }
  void Id(Uuid& u) { u = r_.ReadUuid(); }
  void Text(std::wstring& s) { s = ReadText(r_, b_); }
  void Unused() { r_.U32(); }
  bool ok() const { return r_.ok(); }

 private:
  const Bytes& b_;
  ByteReader r_;
};

// `V` is T, or T const (when it is being written).
template <typename V, typename T>
concept Layout = std::same_as<std::remove_const_t<V>, T>;

void Fields(auto& io, Layout<DeviceCaps> auto& v) {
  for (auto* x : {&v.deviceType, &v.cellularClass, &v.voiceClass, &v.simClass, &v.dataClass, &v.smsCaps,
                  &v.controlCaps, &v.maxSessions})
    io.U32(*x);
  io.Text(v.customDataClass);
  io.Text(v.deviceId);
  io.Text(v.firmwareInfo);
  io.Text(v.hardwareInfo);
}

void Fields(auto& io, Layout<SubscriberReadyStatus> auto& v) {
  io.U32(v.readyState);
  io.Text(v.subscriberId);
  io.Text(v.simIccId);
  io.U32(v.readyInfo);
  io.Unused();  // telephone numbers
}

void Fields(auto& io, Layout<RadioState> auto& v) {
  io.U32(v.hardware);
  io.U32(v.software);
}

void Fields(auto& io, Layout<RegistrationState> auto& v) {
  for (auto* x : {&v.nwError, &v.registerState, &v.registerMode, &v.availableDataClasses, &v.currentCellularClass})
    io.U32(*x);
  // Each text takes 8 bytes here whatever its length, so registrationFlag is at 20 + 3 * 8 = 44.
  io.Text(v.providerId);
  io.Text(v.providerName);
  io.Text(v.roamingText);
  io.U32(v.registrationFlag);
}

void Fields(auto& io, Layout<PacketService> auto& v) {
  io.U32(v.nwError);
  io.U32(v.state);
  io.U32(v.highestAvailableDataClass);
  // The speeds follow at offset 12 without padding to 8 bytes, and the buffer is 28 bytes long.
  io.U64(v.uplinkSpeed);
  io.U64(v.downlinkSpeed);
}

void Fields(auto& io, Layout<SignalState> auto& v) {
  for (auto* x : {&v.rssi, &v.errorRate, &v.interval, &v.rssiThreshold, &v.errorRateThreshold}) io.U32(*x);
}

void Fields(auto& io, Layout<ConnectInfo> auto& v) {
  io.U32(v.sessionId);
  io.U32(v.activationState);
  io.U32(v.voiceCallState);
  io.U32(v.ipType);
  io.Id(v.contextType);
  io.U32(v.nwError);
}

template <typename T>
Bytes EncodeFields(const T& v) {
  InfoBuilder b;
  Fields(b, v);
  return b.Finish();
}

// A failed read yields zeros and leaves the reader failed, so one check after the last field
// covers them all. Bytes that no field refers to are accepted.
template <typename T>
std::optional<T> DecodeFields(const Bytes& b) {
  InfoReader r(b);
  T v;
  Fields(r, v);
  if (!r.ok()) return std::nullopt;
  return v;
}

}  // namespace

Bytes EncodeDeviceCaps(const DeviceCaps& v) { return EncodeFields(v); }
Bytes EncodeSubscriberReadyStatus(const SubscriberReadyStatus& v) { return EncodeFields(v); }
Bytes EncodeRadioState(const RadioState& v) { return EncodeFields(v); }
Bytes EncodeRegistrationState(const RegistrationState& v) { return EncodeFields(v); }
Bytes EncodePacketService(const PacketService& v) { return EncodeFields(v); }
Bytes EncodeSignalState(const SignalState& v) { return EncodeFields(v); }
Bytes EncodeConnectInfo(const ConnectInfo& v) { return EncodeFields(v); }

std::optional<DeviceCaps> DecodeDeviceCaps(const Bytes& b) { return DecodeFields<DeviceCaps>(b); }
std::optional<SubscriberReadyStatus> DecodeSubscriberReadyStatus(const Bytes& b) {
  return DecodeFields<SubscriberReadyStatus>(b);
}
std::optional<RadioState> DecodeRadioState(const Bytes& b) { return DecodeFields<RadioState>(b); }
std::optional<RegistrationState> DecodeRegistrationState(const Bytes& b) {
  return DecodeFields<RegistrationState>(b);
}
std::optional<PacketService> DecodePacketService(const Bytes& b) { return DecodeFields<PacketService>(b); }
std::optional<SignalState> DecodeSignalState(const Bytes& b) { return DecodeFields<SignalState>(b); }
std::optional<ConnectInfo> DecodeConnectInfo(const Bytes& b) { return DecodeFields<ConnectInfo>(b); }

// Writes the count, the session limit and a table of (offset, size) pairs, then the elements,
// patching each pair once its element's size is known. Two services with one cid each: the table
// starts at 8, the elements of 32 bytes at 24 and 56.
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
  // Each element needs an 8-byte pair, so a count beyond that is refused before the loop.
  if (!r.ok() || count > b.size() / 8) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = r.U32();
    const std::uint32_t size = r.U32();
    if (!r.ok() || offset > b.size() || size > b.size() - offset) return std::nullopt;
    // The element gets a reader of its own, so its fields and cids cannot run past the size its
    // pair gives.
    ByteReader e(b.data() + offset, size);
    DeviceServiceElement el;
    el.service = e.ReadUuid();
    el.dssPayload = e.U32();
    el.maxDssInstances = e.U32();
    const std::uint32_t cids = e.U32();
    // Checked by division, as cids * 4 could overflow; after it the reads below cannot fail.
    if (!e.ok() || cids > e.remaining() / 4) return std::nullopt;
    for (std::uint32_t c = 0; c < cids; ++c) el.cids.push_back(e.U32());
    v.services.push_back(std::move(el));
  }
  return v;
}

}  // namespace mbim
