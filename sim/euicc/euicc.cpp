/*
 * Answers command APDUs on up to twenty logical channels and keeps the profile store behind them.
 * Transmit is the way in: it applies a due restart, lets a forced status answer first, and hands
 * the rest to Execute, which picks a handler by instruction byte. STORE DATA blocks gather in the
 * channel until the last one completes a request, and Respond then leaves what does not go out at
 * once for GET RESPONSE. Sessions are ids mapped to channels and are opened and closed with the
 * same APDUs, so those commands are logged too. STORE DATA needs the ISD-R selected on its channel
 * first.
 */
#include "euicc/euicc.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint16_t kSwOk = 0x9000;
constexpr std::uint16_t kSwWrongLength = 0x6700;
constexpr std::uint16_t kSwChannelNotSupported = 0x6881;
constexpr std::uint16_t kSwConditionsNotSatisfied = 0x6985;
constexpr std::uint16_t kSwFileNotFound = 0x6A82;
constexpr std::uint16_t kSwNoFreeChannel = 0x6A81;
constexpr std::uint16_t kSwWrongP1P2 = 0x6A86;
constexpr std::uint16_t kSwInsNotSupported = 0x6D00;
constexpr std::uint16_t kSwClassNotSupported = 0x6E00;

constexpr std::uint8_t kInsManageChannel = 0x70;
constexpr std::uint8_t kInsSelect = 0xA4;
constexpr std::uint8_t kInsStoreData = 0xE2;
constexpr std::uint8_t kInsGetResponse = 0xC0;
constexpr std::uint8_t kInsTerminalCapability = 0xAA;
constexpr std::size_t kPiece = 256;

Bytes Sw(std::uint16_t sw) { return {static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw)}; }

void AppendSw(Bytes& out, std::uint16_t sw) {
  out.push_back(static_cast<std::uint8_t>(sw >> 8));
  out.push_back(static_cast<std::uint8_t>(sw));
}

// "61xx" for n bytes waiting; xx is 00 for 256 or more.
std::uint16_t MoreWaiting(std::size_t n) { return static_cast<std::uint16_t>(0x6100 | (n >= 256 ? 0 : n)); }

// The logical channel a class byte names (ISO 7816-4): 0 to 3 in the low two
// bits of the first interindustry form, 4 to 19 in the low four bits of the
// further form. -1 for a class byte of neither form.
int ChannelOfClass(std::uint8_t cla) {
  // Tested first because 0xFF has bit 0x40 set and would otherwise read as channel 4 + 15 = 19.
  if (cla == 0xFF) return -1;
  if (cla & 0x40) return 4 + (cla & 0x0F);
  if ((cla & 0x60) == 0x20) return -1;
  return cla & 0x03;
}

// Bit 0x80 survives, and the bits 0x0C or 0x20 survive only if the form stays the same, since they
// have no place in the other form. So 0x80 moved to channel 5 becomes 0x80 | 0x40 | 1 = 0xC1, and
// 0xC1 moved to channel 2 becomes 0x82.
std::uint8_t ClassForChannel(std::uint8_t cla, int channel) {
  const std::uint8_t proprietary = cla & 0x80;
  if (channel <= 3) return static_cast<std::uint8_t>(proprietary | ((cla & 0x40) ? 0 : (cla & 0x0C)) | channel);
  return static_cast<std::uint8_t>(proprietary | 0x40 | ((cla & 0x40) ? (cla & 0x20) : 0) | (channel - 4));
}

// The first range covers channels 0 to 3 and the second 4 to 19, both without further flag bits,
// so 0x84 and 0xE0 are refused.
bool IsProprietaryClass(std::uint8_t cla) { return (cla >= 0x80 && cla <= 0x83) || (cla >= 0xC0 && cla <= 0xCF); }

}  // namespace

const Bytes& Euicc::IsdrAid() {
  static const Bytes aid = {0xA0, 0x00, 0x00, 0x05, 0x59, 0x10, 0x10, 0xFF,
                            0xFF, 0xFF, 0xFF, 0x89, 0x00, 0x00, 0x01, 0x00};
  return aid;
}

const Bytes& Euicc::IsdrFci() {
  static const Bytes fci = [] {
    Bytes b;
    FromHex("6F748410A0000005591010FFFFFFFF8900000100A559734A06072A864886FC6B01600B06092A864886FC6B020202630906072A"
            "864886FC6B03650D060B2A864886FC6B05040200006618060A2B060104012A026E0103060A535433334A324D3002009F6E0600"
            "77112701269F6501FFE0058203020202",
            b);
    return b;
  }();
  return fci;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

// Decodes into a local buffer, so out keeps its old content on failure. Empty text succeeds with
// no bytes.
bool FromHex(std::string_view hex, Bytes& out) {
  if (hex.size() % 2) return false;
  const auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Bytes bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = value(hex[i]);
    const int lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  out = std::move(bytes);
  return true;
}

Euicc::Euicc() : eid_("89086030202200000024000012345678") {
  SetProfiles(DefaultProfiles());
  Restart();
}

void Euicc::SetProfiles(std::vector<EuiccProfile> profiles) {
  if (profiles.size() > kMaxProfiles) profiles.resize(kMaxProfiles);
  profiles_ = std::move(profiles);
  // Restarts the AID counter after the numbers 0 to size - 1 that the preset lists use; after
  // three presets the next added profile gets number 3.
  nextAid_ = static_cast<int>(profiles_.size());
}

std::string Euicc::AddProfile(EuiccProfile profile) {
  if (profiles_.size() >= kMaxProfiles) return "the card holds " + std::to_string(kMaxProfiles) + " profiles at most";
  for (const auto& p : profiles_)
    if (p.iccid == profile.iccid) return "the card holds that ICCID already";
  if (profile.isdpAid.empty()) profile.isdpAid = IsdpAidFor(nextAid_);
  // Counts on even when the profile brought its own AID.
  ++nextAid_;
  if (profile.state == kProfileEnabled)
    for (auto& p : profiles_)
      if (p.state == kProfileEnabled) p.state = kProfileDisabled;
  profiles_.push_back(std::move(profile));
  return {};
}

// The pointer leads into profiles_, so it must not be kept across a change to the list.
const EuiccProfile* Euicc::EnabledProfile() const {
  for (const auto& p : profiles_)
    if (p.state == kProfileEnabled) return &p;
  return nullptr;
}

bool Euicc::EnableFirstOfClass(int profileClass) {
  // The search comes before any disabling, so a class without a profile leaves the enabled one
  // alone. The match may be that enabled profile itself, hence its state is set after the loop.
  auto it = std::find_if(profiles_.begin(), profiles_.end(),
                         [&](const EuiccProfile& p) { return p.profileClass == profileClass; });
  if (it == profiles_.end()) return false;
  for (auto& p : profiles_)
    if (p.state == kProfileEnabled) p.state = kProfileDisabled;
  it->state = kProfileEnabled;
  return true;
}

void Euicc::SwitchPath(int setting, Clock::time_point now) {
  dualSim_ = setting;
  Restart();
  // Transmit itself does not test this time; the caller has to ask Busy.
  busyUntil_ = now + switchTime_;
}

bool Euicc::LoadPki(const std::filesystem::path& folder, std::string& error) {
  std::string eid;
  if (!rsp_.LoadPki(folder, eid, error)) return false;
  // Taken over only after a successful load, so a failed one keeps the old EID.
  eid_ = eid;
  return true;
}

// Channel 0 is reopened at once because it is the one channel that needs no MANAGE CHANNEL.
// Clearing restartAt_ keeps a pending reset from firing a second time. Profiles, the log and the
// test orders survive.
void Euicc::Restart() {
  rsp_.EndAllLoads();
  for (auto& c : channels_) c = Channel{};
  channels_[0].open = true;
  sessions_.clear();
  restartAt_.reset();
}

// There is no timer: a refresh scheduled at 1000 ms with a 300 ms delay takes effect in the first
// call whose time is 1300 ms or later. Methods that read channels or sessions therefore call this
// first.
void Euicc::ApplyDue(Clock::time_point now) {
  if (restartAt_ && now >= *restartAt_) Restart();
}

void Euicc::ScheduleRefresh(Clock::time_point now) {
  // A later refresh replaces the time of one still pending; without a delay no restart is
  // scheduled.
  if (refreshDelay_) restartAt_ = now + *refreshDelay_;
}

std::vector<int> Euicc::OpenChannels(Clock::time_point now) {
  ApplyDue(now);
  std::vector<int> open;
  for (int i = 0; i < kChannels; ++i)
    if (channels_[i].open) open.push_back(i);
  return open;
}

std::map<int, int> Euicc::Sessions(Clock::time_point now) {
  ApplyDue(now);
  return sessions_;
}

void Euicc::Log(int channel, const Bytes& command, const Bytes& answer, std::string request) {
  log_.push_back({channel, ToHex(command), ToHex(answer), std::move(request)});
  while (log_.size() > kMaxLogEntries) log_.pop_front();
}

// Each order serves once, and among several matches the one added first wins.
bool Euicc::TakeForcedStatus(std::span<const std::uint8_t> bytes, std::uint16_t& sw) {
  for (auto it = forcedStatus_.begin(); it != forcedStatus_.end(); ++it) {
    // The size test must precede std::equal, which would otherwise read past a short command. An
    // empty prefix matches whatever comes next.
    if (it->prefix.size() <= bytes.size() && std::equal(it->prefix.begin(), it->prefix.end(), bytes.begin())) {
      sw = it->sw;
      forcedStatus_.erase(it);
      return true;
    }
  }
  return false;
}

Bytes Euicc::Transmit(const Bytes& apdu, Clock::time_point now) {
  ApplyDue(now);
  // An empty command counts as channel 0 here, so apdu[0] is not read and the length check can
  // refuse it.
  const int channel = apdu.empty() ? 0 : ChannelOfClass(apdu[0]);
  std::string request;
  Bytes answer;
  std::uint16_t sw = 0;
  // Comes before the length and class checks, so a status can be forced on a malformed command
  // too.
  if (TakeForcedStatus(apdu, sw)) {
    answer = Sw(sw);
  } else if (apdu.size() < 4) {
    answer = Sw(kSwWrongLength);
  } else if (channel < 0 || channel >= kChannels) {
    answer = Sw(kSwClassNotSupported);
  } else {
    answer = Execute(channel, apdu, now, request);
  }
  // Refused commands are logged as well, under channel 0 when the class byte names no channel.
  Log(channel < 0 ? 0 : channel, apdu, answer, std::move(request));
  return answer;
}

Bytes Euicc::TransmitOnChannel(int channel, Bytes apdu, Clock::time_point now) {
  // For a channel out of range the class byte stays, and the command goes to the channel it
  // already names.
  if (!apdu.empty() && channel >= 0 && channel < kChannels) apdu[0] = ClassForChannel(apdu[0], channel);
  return Transmit(apdu, now);
}

// Relies on Transmit having checked for four header bytes and a channel in range, so the handlers
// may read P1 and P2 freely.
Bytes Euicc::Execute(int channel, const Bytes& apdu, Clock::time_point now, std::string& request) {
  if (!channels_[channel].open) return Sw(kSwChannelNotSupported);
  switch (apdu[1]) {
    case kInsTerminalCapability:
      return Sw(kSwOk);
    case kInsManageChannel:
      return ManageChannel(channel, apdu);
    case kInsSelect:
      return Select(channel, apdu);
    case kInsStoreData:
      return StoreData(channel, apdu, now, request);
    case kInsGetResponse:
      return GetResponse(channel, apdu);
    default:
      return Sw(kSwInsNotSupported);
  }
}

// Takes the channel ordered by SetNextChannel if it is in range and closed, else the lowest closed
// one from 1 up. The order is used up either way, even when no channel is free.
int Euicc::OpenFreeChannel() {
  int chosen = -1;
  if (nextChannel_ > 0 && nextChannel_ < kChannels && !channels_[nextChannel_].open) {
    chosen = nextChannel_;
  } else {
    for (int i = 1; i < kChannels && chosen < 0; ++i)
      if (!channels_[i].open) chosen = i;
  }
  nextChannel_ = 0;
  if (chosen < 0) return -1;
  channels_[chosen] = Channel{};
  channels_[chosen].open = true;
  return chosen;
}

Bytes Euicc::ManageChannel(int, const Bytes& apdu) {
  const std::uint8_t p1 = apdu[2];
  const std::uint8_t p2 = apdu[3];
  if (p1 == 0x00 && p2 == 0x00) {
    const int opened = OpenFreeChannel();
    if (opened < 0) return Sw(kSwNoFreeChannel);
    // The channel number precedes the status, as in 01 90 00; OpenSession tells success by these
    // three bytes.
    Bytes answer = {static_cast<std::uint8_t>(opened)};
    AppendSw(answer, kSwOk);
    return answer;
  }
  if (p1 == 0x80) {
    // Channel 0 cannot be closed. Closing a channel that is not open still answers 9000.
    if (p2 == 0 || p2 >= kChannels) return Sw(kSwWrongP1P2);
    channels_[p2] = Channel{};
    // Sessions on the closed channel end with it, or their ids would later lead to whoever opens
    // that channel next.
    for (auto it = sessions_.begin(); it != sessions_.end();)
      it = it->second == p2 ? sessions_.erase(it) : std::next(it);
    return Sw(kSwOk);
  }
  return Sw(kSwWrongP1P2);
}

Bytes Euicc::Select(int channel, const Bytes& apdu) {
  if (apdu[2] != 0x04) return Sw(kSwWrongP1P2);
  if (apdu.size() < 5) return Sw(kSwWrongLength);
  const std::size_t lc = apdu[4];
  // The command may end with one Le byte or not: a 16-byte AID makes 21 or 22 bytes.
  if (apdu.size() != 5 + lc && apdu.size() != 6 + lc) return Sw(kSwWrongLength);
  const Bytes aid(apdu.begin() + 5, apdu.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
  Channel& c = channels_[channel];
  // From here on even a failing SELECT drops the earlier selection, a half-gathered request and
  // any unread response.
  c.waiting.clear();
  c.gathered.clear();
  c.nextBlock = 0;
  c.isdrSelected = dualSim_ == 1 && aid == IsdrAid();
  c.requestAnswer = false;
  if (!c.isdrSelected) return Sw(kSwFileNotFound);
  return Respond(channel, IsdrFci());
}

void Euicc::SetResponse(Bytes prefix, Bytes response) {
  if (response.empty()) responses_.erase(prefix);
  else responses_[std::move(prefix)] = std::move(response);
}

// With 600 bytes in direct mode and 256-byte pieces, the first 256 go out with 6100, as 344
// remain. GET RESPONSE then fetches 256 with 6158, and the last 88 with 9000.
Bytes Euicc::Respond(int channel, Bytes data, bool withLe) {
  Channel& c = channels_[channel];
  if (mode_ == Mode::kT0 && !withLe) {
    c.waiting = std::move(data);
    return Sw(MoreWaiting(c.waiting.size()));
  }
  const std::size_t n = std::min(data.size(), piece_);
  Bytes answer(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
  c.waiting.assign(data.begin() + static_cast<std::ptrdiff_t>(n), data.end());
  AppendSw(answer, c.waiting.empty() ? kSwOk : MoreWaiting(c.waiting.size()));
  return answer;
}

Bytes Euicc::GetResponse(int channel, const Bytes& apdu) {
  Channel& c = channels_[channel];
  if (c.waiting.empty()) return Sw(kSwConditionsNotSatisfied);
  if (apdu[2] != 0 || apdu[3] != 0) return Sw(kSwWrongP1P2);
  std::size_t le = apdu.size() >= 5 ? apdu[4] : 0;
  // Le of zero or none asks for a full piece; the floor of 1 makes the chain move on even with a
  // piece size of 0.
  if (le == 0) le = std::min(kPiece, std::max<std::size_t>(piece_, 1));
  // Tells the exact length and consumes nothing, so the command can be repeated: 88 bytes waiting
  // and Le 00 give 6C58.
  if (le > c.waiting.size()) return Sw(static_cast<std::uint16_t>(0x6C00 | (c.waiting.size() & 0xFF)));
  // After the check above this holds only for the last piece. The order is spent there, and that
  // piece is lost.
  if (le >= c.waiting.size() && c.requestAnswer && brokenChains_ > 0) {
    --brokenChains_;
    c.waiting.clear();
    return Sw(kSwInsNotSupported);
  }
  Bytes answer(c.waiting.begin(), c.waiting.begin() + static_cast<std::ptrdiff_t>(le));
  c.waiting.erase(c.waiting.begin(), c.waiting.begin() + static_cast<std::ptrdiff_t>(le));
  AppendSw(answer, c.waiting.empty() ? kSwOk : MoreWaiting(c.waiting.size()));
  return answer;
}

Bytes Euicc::StoreData(int channel, const Bytes& apdu, Clock::time_point now, std::string& request) {
  if (!IsProprietaryClass(apdu[0])) return Sw(kSwClassNotSupported);
  Channel& c = channels_[channel];
  if (!c.isdrSelected) return Sw(kSwConditionsNotSatisfied);
  const std::uint8_t p1 = apdu[2];
  const std::uint8_t p2 = apdu[3];
  // P1 is 0x11 for a block with more to follow and 0x91 for the last. A wrong P1 or block number
  // discards the request, so the sender must begin again at block 0.
  if ((p1 != 0x11 && p1 != 0x91) || p2 != c.nextBlock) {
    c.gathered.clear();
    c.nextBlock = 0;
    return Sw(kSwWrongP1P2);
  }
  if (apdu.size() < 5) return Sw(kSwWrongLength);
  const std::size_t lc = apdu[4];
  // Unlike a wrong block number, a bad length keeps the gathered blocks, so the same block can be
  // sent again.
  if (apdu.size() != 5 + lc && apdu.size() != 6 + lc) return Sw(kSwWrongLength);
  if (c.gathered.size() + lc > kMaxRequestBytes) {
    c.gathered.clear();
    c.nextBlock = 0;
    return Sw(kSwWrongLength);
  }
  c.gathered.insert(c.gathered.end(), apdu.begin() + 5, apdu.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
  // A new block gives up whatever was still unread of an earlier response.
  c.waiting.clear();
  if (p1 == 0x11) {
    ++c.nextBlock;
    return Sw(kSwOk);
  }
  Bytes whole;
  // Emptying the channel's buffer before the request runs lets the next one start at block 0,
  // however this one ends.
  whole.swap(c.gathered);
  c.nextBlock = 0;
  request = ToHex(whole);
  std::uint16_t sw = 0;
  // Transmit matched the forced prefixes against the APDU; this second look matches them against
  // the joined request.
  if (TakeForcedStatus(whole, sw)) return Sw(sw);
  if (rsp_.IsSegment(channel, whole)) {
    std::optional<Bytes> answer = rsp_.LoadSegment(*this, channel, whole);
    if (!answer) return Sw(0x6A80);
    if (answer->empty()) return Sw(kSwOk);
    return Respond(channel, std::move(*answer));
  }
  std::optional<Bytes> response = RunRequest(whole, now);
  if (!response) return Sw(0x6A80);
  // Marks the answer as one that SetBrokenChains may cut short; a SELECT answer is left whole.
  c.requestAnswer = true;
  // A trailing Le byte brings the first piece at once, even in T=0 mode.
  return Respond(channel, std::move(*response), apdu.size() == 6 + lc);
}

int Euicc::OpenSession(const Bytes& aid, Clock::time_point now) {
  ApplyDue(now);
  // Refused before any command is sent, so no channel is opened and nothing is logged.
  if (dualSim_ != 1 || aid != IsdrAid()) return -1;
  const Bytes open = {0x00, kInsManageChannel, 0x00, 0x00, 0x01};
  const Bytes opened = Transmit(open, now);
  if (opened.size() != 3) return -1;
  const int channel = opened[0];
  Bytes select = {0x00, kInsSelect, 0x04, 0x00, static_cast<std::uint8_t>(aid.size())};
  select.insert(select.end(), aid.begin(), aid.end());
  select.push_back(0x00);
  const Bytes selected = TransmitOnChannel(channel, select, now);
  // 90 means the whole select answer came at once, 61 that some or all of it waits, as in T=0
  // mode.
  if (selected.size() < 2 || (selected[selected.size() - 2] != 0x90 && selected[selected.size() - 2] != 0x61)) {
    // The channel is freed directly, without a MANAGE CHANNEL command in the log.
    channels_[channel] = Channel{};
    return -1;
  }
  // The modem fetches the select answer itself.
  channels_[channel].waiting.clear();
  // Once SetFirstSession was called, ids count up from its number; otherwise the id is the channel
  // number.
  const int session = sessionBase_ ? nextSession_++ : channel;
  sessions_[session] = channel;
  return session;
}

bool Euicc::CloseSession(int session, Clock::time_point now) {
  ApplyDue(now);
  const auto it = sessions_.find(session);
  if (it == sessions_.end()) return false;
  const int channel = it->second;
  // Erased before the command because ManageChannel removes the channel's sessions too, which
  // would leave the iterator dangling. The session is thus gone even if a forced status answers
  // the close.
  sessions_.erase(it);
  const Bytes close = {ClassForChannel(0x00, 0), kInsManageChannel, 0x80, static_cast<std::uint8_t>(channel), 0x00};
  Transmit(close, now);
  return true;
}

int Euicc::SessionChannel(int session, Clock::time_point now) {
  ApplyDue(now);
  const auto it = sessions_.find(session);
  return it == sessions_.end() ? -1 : it->second;
}

}  // namespace sim
