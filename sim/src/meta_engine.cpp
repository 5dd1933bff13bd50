/*
 * Plays the target's side of the META protocol: a request frame goes into Answer, and an answer
 * frame or silence comes out. Answer logs the call, applies the silences and error codes set by
 * orders, and otherwise hands the request to Serve, which checks the payload and takes the data
 * from the RF model. Apart from connecting, the served calls need an earlier kConnect; releasing
 * the handle or closing the port ends that state through Reset.
 */
#include "sim/meta_engine.h"

#include <array>
#include <string>

#include "metacore/MetaCore.h"

namespace sim {

namespace {

using namespace metacore;

// Serve asks this before it looks at the connection, so an unknown ordinal gets kNotSupported even
// when nothing is connected. A new call needs an entry both here and in the switch of Serve.
bool IsServed(std::uint32_t ordinal) {
  switch (ordinal) {
    case kConnect: case kWaitStep: case kReadyStep: case kModeStep: case kFirstLeaveStep: case kLeaveStep:
    case kReleaseHandle: case kIsSupported: case kLteCapability: case kMultiRatCapability: case kNrCaConfig:
    case kCapabilityCounts: case kCapabilityLists: case kFixedCapabilityShort: case kFixedCapabilityLong:
    case kAptBlockInfoCounts: case kAptBlockInfoLists20: case kAptBlockInfoLists16: case kAptBlockInfoLong:
    case kAptBlockInfoShort: case kAptReceive: case kAptSend: case kPushTxOn: case kPushTxOff:
    case kContinuousRxOn: case kContinuousRxOff:
      return true;
    default:
      return false;
  }
}

}  // namespace

void MetaEngine::SetSilent(std::uint32_t ordinal, bool on) {
  // Ordinal 0 stands for all calls. The general switch and the single marks are separate: turning
  // the general one off leaves an ordinal silent if it was marked by itself.
  if (ordinal == 0) silentAll_ = on;
  else if (on) silent_[ordinal] = true;
  else silent_.erase(ordinal);
}

// Ends the connection only; silences, error codes, logs and the RF model's settings outlast it.
void MetaEngine::Reset() {
  connected_ = false;
  module_.metaMode = false;
}

// Builds one log line from the ordinal and its key arguments, for example "<ordinal> rat=1 c1=2
// c2=0 c3=5". It runs before the request is checked, so refused and silenced calls are logged too.
// The bare U32 reads step over the payload's leading word, which the line leaves out.
void MetaEngine::NoteCall(const Frame& request) {
  PayloadReader in(request.payload);
  std::string line = std::to_string(request.ordinal);
  auto word = [&line](const char* name, long long value) { line += std::string(" ") + name + "=" + std::to_string(value); };
  switch (request.ordinal) {
    case kIsSupported:
      in.U32();
      // Cut to 64 characters, so that a long name cannot swell the log.
      line += " " + in.Text().substr(0, 64);
      break;
    case kMultiRatCapability:
    case kLteCapability:
    case kNrCaConfig:
      in.U32();
      word("req0", in.U32());
      word("req1", in.U32());
      word("size", in.U32());
      break;
    case kCapabilityCounts:
      in.U32();
      word("kind", in.U32());
      word("f264", in.U32());
      word("f268", in.U32());
      break;
    case kCapabilityLists: {
      in.U32();
      word("kind", in.U32());
      // The twelve counts are read only to reach the two words and the twelve sizes behind them.
      std::uint32_t counts[12];
      for (auto& c : counts) c = in.U32();
      word("f264", in.U32());
      word("f268", in.U32());
      line += " sizes=";
      for (int i = 0; i < 12; ++i) line += (i ? "," : "") + std::to_string(in.U32());
      break;
    }
    case kFixedCapabilityShort:
    case kFixedCapabilityLong:
      in.U32();
      word("kind", in.U32());
      break;
    case kAptBlockInfoCounts:
      in.U32();
      word("rat", in.U32());
      word("f268", in.U32());
      break;
    case kAptBlockInfoLists20:
    case kAptBlockInfoLists16:
      in.U32();
      word("rat", in.U32());
      word("c1", in.U32());
      word("c2", in.U32());
      word("c3", in.U32());
      break;
    case kAptBlockInfoLong:
    case kAptBlockInfoShort:
      in.U32();
      word("rat", in.U32());
      break;
    case kAptReceive:
    case kAptSend: {
      // With fewer than four bytes, begin() + 4 would lie past the end; the line then holds the
      // ordinal alone.
      if (request.payload.size() < 4) break;
      const Bytes req(request.payload.begin() + 4, request.payload.end());
      const auto note = request.ordinal == kAptReceive ? MetaRfModel::NoteReceive(req) : MetaRfModel::NoteSend(req);
      word("rat", note.rat);
      if (request.ordinal == kAptSend) word("final", note.final);
      word("entries", static_cast<long long>(note.entries));
      word("blocks", static_cast<long long>(note.blocks));
      break;
    }
    default:
      break;
  }
  calls_.push_back(std::move(line));
  if (calls_.size() > kOrdinalLogLength) calls_.pop_front();
}

std::optional<Frame> MetaEngine::Answer(const Frame& request) {
  log_.push_back(request.ordinal);
  if (log_.size() > kOrdinalLogLength) log_.pop_front();
  NoteCall(request);
  // A silence wins over an error code, and both come before Serve, so a call stopped here has no
  // effect: a kConnect with an error code leaves the engine unconnected.
  if (silentAll_ || silent_.count(request.ordinal)) return std::nullopt;
  Frame answer{request.ordinal, 0, {}};
  if (auto it = errors_.find(request.ordinal); it != errors_.end()) {
    answer.status = it->second;
    return answer;
  }
  answer.status = Serve(request, answer.payload);
  // Serve may fill the payload before it refuses a request, as the capability calls do, so a
  // failed answer is emptied here.
  if (answer.status != 0) answer.payload.clear();
  return answer;
}

int MetaEngine::Serve(const Frame& request, Bytes& out) {
  PayloadReader in(request.payload);
  const std::uint32_t ordinal = request.ordinal;
  if (!IsServed(ordinal)) return kNotSupported;
  if (ordinal == kConnect) {
    // A wrong size is refused before any state changes, so an existing connection stays as it is.
    if (request.payload.size() != static_cast<std::size_t>(kConnectRequestSize)) return kInvalidArgument;
    connected_ = true;
    module_.metaMode = true;
    out.assign(kConnectReportSize, 0);
    PutU32(out.data(), 1);  // the target's META protocol version
    return kOk;
  }
  if (!connected_) return kNotConnected;
  switch (ordinal) {
    case kWaitStep:
    case kReadyStep:
    case kModeStep:
    case kFirstLeaveStep:
    case kLeaveStep:
      return kOk;
    case kReleaseHandle:
      Reset();
      return kOk;
    case kIsSupported: {
      in.U32();
      const std::string name = in.Text();
      // The name must have been read whole as well as be supported; either failure gives the same
      // status.
      return in.ok() && rf_.Supports(name) ? kOk : kNotSupported;
    }
    case kLteCapability:
    case kMultiRatCapability:
    case kNrCaConfig: {
      in.U32();
      const std::uint32_t req0 = in.U32(), req1 = in.U32();
      const std::uint32_t size = in.U32();
      // Filled before the request is checked, because the caller's size word must equal the length
      // of this answer.
      out = ordinal == kLteCapability ? rf_.LteCapability()
            : ordinal == kMultiRatCapability ? rf_.MultiRatCapability()
                                             : rf_.NrCaConfig();
      // The requests: {56, 260}, {4, 292} and a second word of 108.
      const bool request = ordinal == kLteCapability ? req0 == 56 && req1 == 260
                           : ordinal == kMultiRatCapability ? req0 == 4 && req1 == 292
                                                            : req1 == 108;
      // Asking for atEnd means the payload is exactly four words: the leading one, two request
      // words and the size.
      return in.ok() && in.atEnd() && request && size == out.size() ? kOk : kInvalidArgument;
    }
    case kCapabilityCounts: {
      in.U32();
      const std::uint32_t kind = in.U32();
      in.U32();
      in.U32();
      // The reads above are checked together here, so nothing read from a short payload is used.
      // Only kinds 0 and 1 exist.
      if (!in.ok() || !in.atEnd() || kind > 1) return kInvalidArgument;
      PayloadWriter w;
      for (std::uint32_t c : rf_.CapabilityCounts(kind)) w.U32(c);
      out = w.Take();
      return kOk;
    }
    case kCapabilityLists: {
      in.U32();
      const std::uint32_t kind = in.U32();
      std::array<std::uint32_t, 12> counts{}, sizes{};
      for (auto& c : counts) c = in.U32();
      // A nonzero word, logged as f264, asks for the extended lists; the word after it is read but
      // has no effect here.
      const bool extended = in.U32() != 0;
      in.U32();
      for (auto& s : sizes) s = in.U32();
      if (!in.ok() || !in.atEnd() || kind > 1) return kInvalidArgument;
      return rf_.CapabilityLists(kind, counts, sizes, extended, out);
    }
    case kFixedCapabilityShort:
    case kFixedCapabilityLong: {
      in.U32();
      const std::uint32_t kind = in.U32();
      if (!in.ok() || !in.atEnd() || kind > 1) return kInvalidArgument;
      // The long and the short call differ only in this number, 300 or 100.
      out = rf_.FixedCapability(kind, ordinal == kFixedCapabilityLong ? 300 : 100);
      return kOk;
    }
    case kAptBlockInfoCounts: {
      in.U32();
      const std::uint32_t rat = in.U32();
      in.U32();
      if (!in.ok() || !in.atEnd() || rat > 1) return kInvalidArgument;
      PayloadWriter w;
      for (std::uint32_t c : rf_.BlockInfoCounts(rat)) w.U32(c);
      out = w.Take();
      return kOk;
    }
    case kAptBlockInfoLists20:
    case kAptBlockInfoLists16: {
      in.U32();
      const std::uint32_t rat = in.U32(), c1 = in.U32(), c2 = in.U32(), c3 = in.U32();
      if (!in.ok() || !in.atEnd() || rat > 1) return kInvalidArgument;
      return rf_.BlockInfoLists(rat, c1, c2, c3, ordinal == kAptBlockInfoLists20 ? 20 : 16, out);
    }
    case kAptBlockInfoLong:
    case kAptBlockInfoShort: {
      in.U32();
      const std::uint32_t rat = in.U32();
      if (!in.ok() || !in.atEnd() || rat > 1) return kInvalidArgument;
      out = rf_.BlockInfoFixed(rat, ordinal == kAptBlockInfoLong ? 300 : 100);
      return kOk;
    }
    case kAptReceive:
    case kAptSend: {
      if (request.payload.size() < 4) return kInvalidArgument;
      // The RF model gets the request without the leading word, the same cut that NoteCall makes
      // for the log.
      const Bytes req(request.payload.begin() + 4, request.payload.end());
      return ordinal == kAptReceive ? rf_.AptReceive(req, out) : rf_.AptSend(req, out);
    }
    case kPushTxOn: {
      if (request.payload.size() != 4 + static_cast<std::size_t>(kPushTxRequestSize)) return kInvalidArgument;
      // The record is kept as raw bytes and replaced by each new start. Switching off clears only
      // the flag, so the last request can still be shown afterwards.
      rf_.lastPushTx.assign(request.payload.begin() + 4, request.payload.end());
      rf_.pushTxOn = true;
      out = PayloadWriter().U32(1).Take();
      return kOk;
    }
    case kPushTxOff:
      // Switching off takes the leading word and nothing else.
      if (request.payload.size() != 4) return kInvalidArgument;
      rf_.pushTxOn = false;
      return kOk;
    case kContinuousRxOn: {
      if (request.payload.size() != 4 + static_cast<std::size_t>(kContinuousRxRequestSize)) return kInvalidArgument;
      rf_.lastContinuousRx.assign(request.payload.begin() + 4, request.payload.end());
      rf_.continuousRxOn = true;
      return kOk;
    }
    case kContinuousRxOff:
      if (request.payload.size() != 4) return kInvalidArgument;
      rf_.continuousRxOn = false;
      return kOk;
    default:
      return kNotSupported;  // not reached: IsServed
  }
}

}  // namespace sim
