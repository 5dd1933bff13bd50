/*
 * Answers whole MBIM messages from the host and keeps the open state of the function. Receive
 * sorts by message type, records a command, and hands it to BasicConnect, extensions_ or
 * workbench_ by its service. The answer then passes through the ordered faults and becomes a
 * completion with a delay, which the caller has to honour. Indication reuses the query path of
 * BasicConnect, so an indication and a query answer carry the same data. The modem state is shared
 * by reference with both service handlers.
 */
#include "mbim_function.h"

#include <algorithm>

#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_status.h"
#include "win32/text.h"

namespace sim {

namespace {

// An empty payload gives "-", so the recorded command still has its fourth field; the bytes 01 AF
// give "01af".
std::string Hex(const mbim::Bytes& b) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (std::uint8_t c : b) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out.empty() ? "-" : out;
}

std::wstring W(const std::string& s) { return win32::Utf8ToWide(s); }

// Added to the transaction id for a wrong-id fault: a command with id 5 is completed under 65541.
constexpr std::uint32_t kWrongIdOffset = 0x10000;

// The data classes the module offers: GPRS to LTE and its custom class (NR),
// which the caps name.
constexpr std::uint32_t kDataClasses = 0x8000003F;
constexpr const wchar_t* kCustomDataClassName = L"5G NR";
constexpr std::uint32_t kRegisterModeAutomatic = 1;
constexpr std::uint32_t kPacketAttached = 2;
constexpr std::uint32_t kActivated = 1;
const mbim::Uuid kContextTypeInternet = *mbim::ParseUuid("7E5E2A7E-4E6F-7272-736B-656E7E5E2A7E");

// The data class of the simulated network as a standard host reads it: an
// EN-DC cell is reached over its LTE anchor (MBIM's classes have no NR of
// their own; the custom class is the module's name for it, not a network's).
std::uint32_t NetworkDataClass(NetworkPreset network) {
  switch (network) {
    case NetworkPreset::kEndc:
    case NetworkPreset::kLte: return 0x20;   // LTE
    case NetworkPreset::kUmts: return 0x04;  // UMTS
    case NetworkPreset::kNone: return 0;
  }
  return 0;
}

}  // namespace

MbimFunction::MbimFunction(AtResponder& at, const ModuleState& module, MbimModemState& state)
    : module_(module), state_(state), extensions_(at, state), workbench_(at, state) {}

// Only the open flag and the host's transfer size go back. Modem state, ordered faults and the
// command history outlive a closed device.
void MbimFunction::Reset() {
  opened_ = false;
  hostMaxTransfer_ = mbim::kMaxControlTransfer;
}

// The ordered fragment size can only lower the host's size: 4096 from the host and 1024 ordered
// give 1024. The clamp comes last, so an order below the protocol's minimum is raised to it.
std::uint32_t MbimFunction::maxTransfer() const {
  std::uint32_t size = hostMaxTransfer_;
  if (faults_.fragmentSize) size = std::min(size, faults_.fragmentSize);
  return std::clamp(size, mbim::kMinControlTransfer, mbim::kMaxControlTransfer);
}

std::vector<MbimFunction::Output> MbimFunction::Receive(const mbim::Message& m) {
  using mbim::Message;
  switch (m.type) {
    case mbim::kOpenMsg:
      // An OPEN while open restarts the function, as after a host crash.
      opened_ = true;
      // The host's figure is bounded here, before it is stored, so an OPEN with a size of 0 still
      // succeeds and gets the minimum.
      hostMaxTransfer_ = std::clamp(m.maxControlTransfer, mbim::kMinControlTransfer, mbim::kMaxControlTransfer);
      return {{Message::OpenDone(m.transactionId, mbim::kStatusSuccess)}};
    case mbim::kCloseMsg:
      if (!opened_) return {{Message::FunctionError(m.transactionId, mbim::kErrorNotOpened)}};
      opened_ = false;
      return {{Message::CloseDone(m.transactionId, mbim::kStatusSuccess)}};
    // A host error gets no reply, whether the function is open or not.
    case mbim::kHostErrorMsg:
      return {};
    case mbim::kCommandMsg:
      break;
    default:
      return {{Message::FunctionError(m.transactionId, mbim::kErrorUnknown)}};
  }
  if (!opened_) return {{Message::FunctionError(m.transactionId, mbim::kErrorNotOpened)}};

  // Recorded before the command is run, so refused commands and those whose completion is dropped
  // show up as well.
  lastCommand_ = mbim::FormatUuid(m.service) + " " + std::to_string(m.cid) + " " +
                 (m.commandType == mbim::kSet ? "set" : m.commandType == mbim::kQuery ? "query" : "?") + " " +
                 Hex(m.info);
  if (m.service != mbim::kBasicConnect) {
    history_.push_back(lastCommand_);
    // The 257th entry pushes out the oldest.
    if (history_.size() > kHistoryLength) history_.pop_front();
  }
  ExtensionAnswer answer;
  if (m.service == mbim::kBasicConnect)
    answer = BasicConnect(m.cid, m.commandType, m.info);
  else if (extensions_.Handles(m.service))
    answer = extensions_.Handle(m.service, m.cid, m.commandType, m.info);
  else if (workbench_.Handles(m.service))
    answer = workbench_.Handle(m.service, m.cid, m.commandType, m.info);
  else
    answer.status = mbim::kStatusNoDeviceSupport;

  // Faults are decided after the command has run: they alter what the host hears, not what the
  // command did. A dropped set has still changed the state.
  const auto decision = faults_.Decide(m.service);
  if (decision.drop) return {};
  // A radio state that a set changed is indicated to every host.
  const bool radioChanged = m.service == mbim::kBasicConnect && m.cid == mbim::kCidRadioState &&
                            m.commandType == mbim::kSet && answer.status == mbim::kStatusSuccess;
  // radioChanged was taken from the real answer above, so a forced failure status does not hold
  // back the indication. The data is emptied too, which leaves a cut nothing to shorten.
  if (decision.failStatus) answer = {*decision.failStatus, {}};
  // A cut only shortens: with a limit of 6, an answer of 24 bytes becomes 6 and one of 4 stays as
  // it is. The size test matters because resize would otherwise pad with zeros.
  if (decision.cutTo && answer.info.size() > *decision.cutTo) answer.info.resize(*decision.cutTo);
  // A completion under a wrong id answers a transaction the host never began.
  const std::uint32_t id = decision.wrongId ? m.transactionId + kWrongIdOffset : m.transactionId;
  std::vector<Output> out;
  out.push_back({Message::CommandDone(id, m.service, m.cid, answer.status, std::move(answer.info)), decision.delay});
  // Queued behind the completion and with the same delay, so the host is not told of the new state
  // ahead of its own answer by a missing delay.
  if (radioChanged)
    if (auto indication = Indication(mbim::kCidRadioState)) out.push_back({std::move(*indication), decision.delay});
  return out;
}

// Const although a set writes the radio switch: state_ is a reference, and the object it refers to
// may be changed. Length and value are checked before that write, so a refused set leaves the
// state alone.
ExtensionAnswer MbimFunction::BasicConnect(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info) const {
  if (type == mbim::kSet) {
    // Of the sets only the software radio switch is offered.
    if (cid != mbim::kCidRadioState) return {mbim::kStatusNoDeviceSupport, {}};
    if (info.size() != 4) return {mbim::kStatusInvalidParameters, {}};
    const std::uint32_t radio = mbim::ReadU32At(info.data());
    if (radio > 1) return {mbim::kStatusInvalidParameters, {}};
    state_.softwareRadio = radio;
    // The answer gives both switches; a set does not touch the hardware one, so the radio can stay
    // off although the software switch is on.
    return {mbim::kStatusSuccess, mbim::EncodeRadioState({state_.hardwareRadio, state_.softwareRadio})};
  }
  if (type != mbim::kQuery) return {mbim::kStatusNoDeviceSupport, {}};
  switch (cid) {
    case mbim::kCidDeviceCaps: {
      mbim::DeviceCaps caps;
      caps.deviceType = 1;     // embedded
      caps.cellularClass = 1;  // GSM family
      caps.voiceClass = 1;     // no voice
      caps.simClass = 2;       // removable
      caps.dataClass = kDataClasses;
      caps.customDataClass = kCustomDataClassName;  // named because the custom bit is set
      caps.smsCaps = 0x3;
      caps.controlCaps = 0x1;
      caps.maxSessions = 1;
      caps.deviceId = W(module_.imei);
      caps.firmwareInfo = W(module_.firmware);
      caps.hardwareInfo = W(module_.model);
      return {mbim::kStatusSuccess, mbim::EncodeDeviceCaps(caps)};
    }
    case mbim::kCidSubscriberReadyStatus: {
      mbim::SubscriberReadyStatus s;
      s.readyState = state_.readyState;
      // The SIM identities are filled in only for an initialized SIM; in other ready states they
      // stay at their defaults.
      if (state_.readyState == 1) {
        s.subscriberId = W(state_.subscriberId);
        s.simIccId = W(state_.iccid);
      }
      return {mbim::kStatusSuccess, mbim::EncodeSubscriberReadyStatus(s)};
    }
    case mbim::kCidRadioState:
      return {mbim::kStatusSuccess, mbim::EncodeRadioState({state_.hardwareRadio, state_.softwareRadio})};
    case mbim::kCidRegisterState: {
      mbim::RegistrationState r;
      r.registerState = state_.registerState;
      r.availableDataClasses = kDataClasses;
      r.currentCellularClass = 1;
      // Home, roaming and partner (3 to 5) name a provider; deregistered, searching and denied do
      // not.
      if (state_.registerState >= 3 && state_.registerState <= 5) {
        r.registerMode = kRegisterModeAutomatic;
        r.providerId = W(state_.providerId);
        r.providerName = W(state_.providerName);
      }
      return {mbim::kStatusSuccess, mbim::EncodeRegistrationState(r)};
    }
    case mbim::kCidPacketService: {
      mbim::PacketService p;
      p.state = state_.packetService;
      // The class depends on the attachment: an attached module on the EN-DC preset reports 0x20,
      // a detached one 0. The speeds below are the same in both cases.
      p.highestAvailableDataClass = p.state == kPacketAttached ? NetworkDataClass(module_.network) : 0;
      p.uplinkSpeed = 100000000;
      p.downlinkSpeed = 1000000000;
      return {mbim::kStatusSuccess, mbim::EncodePacketService(p)};
    }
    case mbim::kCidSignalState: {
      mbim::SignalState s;
      s.rssi = state_.rssi;
      s.errorRate = state_.errorRate;
      return {mbim::kStatusSuccess, mbim::EncodeSignalState(s)};
    }
    case mbim::kCidConnect: {
      // The query must carry at least the session id, and only session 0 exists, in line with
      // maxSessions in the caps.
      if (info.size() < 4) return {mbim::kStatusInvalidParameters, {}};
      mbim::ConnectInfo c;
      c.sessionId = mbim::ReadU32At(info.data());
      if (c.sessionId != 0) return {mbim::kStatusInvalidParameters, {}};
      c.activationState = state_.activationState;
      c.ipType = 1;
      if (c.activationState == kActivated) c.contextType = kContextTypeInternet;
      return {mbim::kStatusSuccess, mbim::EncodeConnectInfo(c)};
    }
    case mbim::kCidDeviceServices: {
      mbim::DeviceServices ds;
      // This list has to be kept in step with the cases of this switch, as it tells the host which
      // CIDs it may use.
      ds.services.push_back({mbim::kBasicConnect,
                             0,
                             0,
                             {mbim::kCidDeviceCaps, mbim::kCidSubscriberReadyStatus, mbim::kCidRadioState,
                              mbim::kCidRegisterState, mbim::kCidPacketService, mbim::kCidSignalState,
                              mbim::kCidConnect, mbim::kCidDeviceServices}});
      for (auto& e : ExtensionServices::Elements()) ds.services.push_back(std::move(e));
      for (auto& e : workbench_.Elements()) ds.services.push_back(std::move(e));
      return {mbim::kStatusSuccess, mbim::EncodeDeviceServices(ds)};
    }
    default:
      return {mbim::kStatusNoDeviceSupport, {}};
  }
}

std::optional<mbim::Message> MbimFunction::Indication(std::uint32_t cid) const {
  if (!opened_) return std::nullopt;
  // The four zero bytes are there for the connect query, which reads them as session 0; the other
  // queries ignore their payload. A CID that cannot be queried gives no indication.
  auto answer = BasicConnect(cid, mbim::kQuery, mbim::Bytes(4, 0));
  if (answer.status != mbim::kStatusSuccess) return std::nullopt;
  return mbim::Message::Indicate(mbim::kBasicConnect, cid, std::move(answer.info));
}

}  // namespace sim
