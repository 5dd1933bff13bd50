// The simulated eUICC behind the module's card commands: an EID, a profile
// store, the logical channels 0 to 19 with the ISD-R selectable on each, the
// STORE DATA gathering, the responses waiting for GET RESPONSE, the ES10
// requests, and the orders tests give it. Reached by command APDUs (AT+CSIM,
// AT+CGLA) and by the modem's channel sessions (AT+CCHO, AT+CCHC).
//
// The module's dual-SIM setting chooses the path: 0, the physical SIM, is a
// plain UICC without the ISD-R; 1 is the eUICC. Timed effects (the path
// switch and the card reset after a refreshing enable or disable) are taken
// lazily against the time each call passes in. Used from the simulator's one
// event loop thread only.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "euicc/der.h"
#include "euicc/euicc_profile.h"
#include "euicc/euicc_rsp.h"

namespace sim {

class Euicc {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kChannels = 20;
  static constexpr std::size_t kMaxProfiles = 64;
  static constexpr std::size_t kMaxLogEntries = 1024;
  static constexpr std::size_t kMaxRequestBytes = 65536;
  static constexpr std::chrono::milliseconds kDefaultSwitchTime{2000};
  static constexpr std::chrono::milliseconds kDefaultRefreshDelay{300};

  enum class Mode { kT0, kDirect };

  struct LogEntry {
    int channel;
    std::string command;  // hex
    std::string answer;   // hex, data and status word
    std::string request;  // hex of the ES10 request a last STORE DATA block completed, else empty
  };

  Euicc();

  // --- Profile store -------------------------------------------------------
  const std::vector<EuiccProfile>& profiles() const { return profiles_; }
  void SetProfiles(std::vector<EuiccProfile> profiles);
  // Adds one profile; an enabled one disables the profile enabled before.
  // Empty on success, else why not.
  std::string AddProfile(EuiccProfile profile);
  const EuiccProfile* EnabledProfile() const;
  // Enables the first profile of the class (the module's own profile
  // switch); false when there is none. The one enabled before is disabled.
  bool EnableFirstOfClass(int profileClass);
  // Numbers made for the ISD-P AIDs of added profiles.
  int nextAidNumber() const { return nextAid_; }

  const std::string& eid() const { return eid_; }
  void SetEid(std::string eid) { eid_ = std::move(eid); }

  // --- The SIM path --------------------------------------------------------
  int dualSim() const { return dualSim_; }
  // Switches the path: the card restarts, and for the switch time it is busy.
  void SwitchPath(int setting, Clock::time_point now);
  bool Busy(Clock::time_point now) const { return now < busyUntil_; }
  void SetSwitchTime(std::chrono::milliseconds t) { switchTime_ = t; }

  // --- Card commands -------------------------------------------------------
  // One command APDU on the channel its class byte names; the answer is the
  // response data followed by SW1 SW2.
  Bytes Transmit(const Bytes& apdu, Clock::time_point now);
  // The same on a session's channel: the modem writes that channel into the
  // class byte first.
  Bytes TransmitOnChannel(int channel, Bytes apdu, Clock::time_point now);
  // AT+CCHO: opens a channel and selects the AID on it. The session id, or
  // -1 when the AID is not the ISD-R, no channel is free, or the path is the
  // physical SIM.
  int OpenSession(const Bytes& aid, Clock::time_point now);
  // AT+CCHC: closes the session's channel; false for an unknown session.
  bool CloseSession(int session, Clock::time_point now);
  // The channel of a session, or -1.
  int SessionChannel(int session, Clock::time_point now);

  // A power cycle: every channel but 0 closes, every session ends, nothing
  // waits any more.
  void Restart();

  // --- Remote provisioning ------------------------------------------------
  // The key and certificates from the test chain's folder; the EID becomes
  // the certificate's.
  bool LoadPki(const std::filesystem::path& folder, std::string& error);
  EuiccRsp& rsp() { return rsp_; }

  // --- Orders --------------------------------------------------------------
  void SetMode(Mode mode) { mode_ = mode; }
  void SetNextChannel(int channel) { nextChannel_ = channel; }  // 1 to 19
  void SetFirstSession(int first) {
    sessionBase_ = first;
    nextSession_ = first;
  }
  // The next answer to a request with this tag carries this result byte.
  void ForceResult(std::uint32_t tag, int result) { forcedResults_[tag] = result; }
  void ClearForcedResult(std::uint32_t tag) { forcedResults_.erase(tag); }
  // The next command whose bytes begin with `prefix` (or a STORE DATA that
  // completes a request beginning so) answers the status word alone.
  void ForceStatus(Bytes prefix, std::uint16_t sw) { forcedStatus_.push_back({std::move(prefix), sw}); }
  void ClearForcedStatus() { forcedStatus_.clear(); }
  // Requests whose bytes begin with `prefix` (a tag, or more of the request)
  // answer these response bytes instead; empty: off.
  void SetResponse(Bytes prefix, Bytes response);
  void ClearResponse(const Bytes& prefix) { responses_.erase(prefix); }
  // The next `count` GET RESPONSE chains end with 6D00 instead of their last piece.
  void SetBrokenChains(int count) { brokenChains_ = count; }
  // The data bytes of one response piece (1 to 256).
  void SetPieceSize(std::size_t bytes) { piece_ = bytes; }
  std::size_t pieceSize() const { return piece_; }
  // AT+CCHO answers "+CCHO: <n>" instead of the bare id.
  void SetSessionPrefix(bool on) { sessionPrefix_ = on; }
  bool sessionPrefix() const { return sessionPrefix_; }
  // The delay of the reset after a refreshing enable or disable; none at all.
  void SetRefreshDelay(std::optional<std::chrono::milliseconds> delay) { refreshDelay_ = delay; }

  const std::deque<LogEntry>& log() const { return log_; }
  // The open channels, 0 included, in order.
  std::vector<int> OpenChannels(Clock::time_point now);
  // Session id to channel.
  std::map<int, int> Sessions(Clock::time_point now);

  // The ISD-R's AID and its FCI template as a SELECT answers it.
  static const Bytes& IsdrAid();
  static const Bytes& IsdrFci();

 private:
  struct Channel {
    bool open = false;
    bool isdrSelected = false;
    Bytes gathered;        // STORE DATA blocks so far
    int nextBlock = 0;     // P2 the next block must carry
    Bytes waiting;         // response bytes for GET RESPONSE
    bool requestAnswer = false;  // what waits answers an ES10 request
  };
  struct ForcedStatus {
    Bytes prefix;
    std::uint16_t sw;
  };

  void ApplyDue(Clock::time_point now);
  Bytes Execute(int channel, const Bytes& apdu, Clock::time_point now, std::string& request);
  Bytes ManageChannel(int channel, const Bytes& apdu);
  Bytes Select(int channel, const Bytes& apdu);
  Bytes StoreData(int channel, const Bytes& apdu, Clock::time_point now, std::string& request);
  Bytes GetResponse(int channel, const Bytes& apdu);
  // Data for the channel: in T=0 mode all of it waits behind "61xx"; in
  // direct mode, or for a command that carried Le, the first piece comes at once.
  Bytes Respond(int channel, Bytes data, bool withLe = false);
  int OpenFreeChannel();
  bool TakeForcedStatus(std::span<const std::uint8_t> bytes, std::uint16_t& sw);
  void Log(int channel, const Bytes& command, const Bytes& answer, std::string request);

  // ES10 requests: the response, or an empty optional for "6A80".
  std::optional<Bytes> RunRequest(std::span<const std::uint8_t> request, Clock::time_point now);
  Bytes GetProfilesInfo(std::span<const std::uint8_t> body);
  Bytes GetEuiccData();
  Bytes EnableOrDisable(std::uint32_t tag, std::span<const std::uint8_t> body, Clock::time_point now);
  Bytes DeleteProfile(std::span<const std::uint8_t> body);
  Bytes SetNickname(std::span<const std::uint8_t> body);
  Bytes MemoryReset(std::span<const std::uint8_t> body);
  int FindProfile(std::span<const std::uint8_t> identifier);  // an element list holding 5A or 4F
  int TakeForcedResult(std::uint32_t tag);
  void ScheduleRefresh(Clock::time_point now);

  std::string eid_;
  std::vector<EuiccProfile> profiles_;
  int nextAid_ = 0;
  int dualSim_ = 0;
  Clock::time_point busyUntil_{};
  std::chrono::milliseconds switchTime_ = kDefaultSwitchTime;
  std::optional<std::chrono::milliseconds> refreshDelay_ = kDefaultRefreshDelay;
  std::optional<Clock::time_point> restartAt_;
  Channel channels_[kChannels];
  std::map<int, int> sessions_;  // session id -> channel
  std::optional<int> sessionBase_;
  int nextSession_ = 0;
  int nextChannel_ = 0;  // 0: the lowest free
  Mode mode_ = Mode::kT0;
  std::map<std::uint32_t, int> forcedResults_;
  std::vector<ForcedStatus> forcedStatus_;
  std::deque<LogEntry> log_;
  std::map<Bytes, Bytes> responses_;
  int brokenChains_ = 0;
  std::size_t piece_ = 256;
  bool sessionPrefix_ = false;
  bool defaultSmdpAddress_ = true;
  EuiccRsp rsp_;
};

std::string ToHex(std::span<const std::uint8_t> bytes);
// Hex text (either case) into bytes; false for an odd length or another character.
bool FromHex(std::string_view hex, Bytes& out);

}  // namespace sim
