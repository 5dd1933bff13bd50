#include "sim/meta_engine.h"

#include <array>
#include <string>

#include "metacore/MetaCore.h"

namespace sim {

namespace {

using namespace metacore;

bool IsSupportedName(const std::string& name) {
  return name == "META_ERf_GetRfCapability_r" || name == "META_MMRf_GetRfCapability_r" ||
         name == "META_MMRf_EN_ContRx_V7_r";
}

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
  if (ordinal == 0) silentAll_ = on;
  else if (on) silent_[ordinal] = true;
  else silent_.erase(ordinal);
}

void MetaEngine::Reset() {
  connected_ = false;
  module_.metaMode = false;
}

std::optional<Frame> MetaEngine::Answer(const Frame& request) {
  log_.push_back(request.ordinal);
  if (log_.size() > kOrdinalLogLength) log_.pop_front();
  if (silentAll_ || silent_.count(request.ordinal)) return std::nullopt;
  Frame answer{request.ordinal, 0, {}};
  if (auto it = errors_.find(request.ordinal); it != errors_.end()) {
    answer.status = it->second;
    return answer;
  }
  answer.status = Serve(request, answer.payload);
  if (answer.status != 0) answer.payload.clear();
  return answer;
}

int MetaEngine::Serve(const Frame& request, Bytes& out) {
  PayloadReader in(request.payload);
  const std::uint32_t ordinal = request.ordinal;
  if (!IsServed(ordinal)) return kNotSupported;
  if (ordinal == kConnect) {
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
    case kIsSupported:
      in.U32();
      return IsSupportedName(in.Text()) && in.ok() ? kOk : kNotSupported;
    case kLteCapability:
    case kMultiRatCapability:
    case kNrCaConfig: {
      in.U32();
      std::uint8_t req[8];
      in.Raw(req, 8);
      const std::uint32_t size = in.U32();
      out = ordinal == kLteCapability ? rf_.LteCapability()
            : ordinal == kMultiRatCapability ? rf_.MultiRatCapability()
                                             : rf_.NrCaConfig();
      return in.ok() && size == out.size() ? kOk : kInvalidArgument;
    }
    case kCapabilityCounts: {
      in.U32();
      const std::uint32_t kind = in.U32();
      if (!in.ok() || kind > 1) return kInvalidArgument;
      PayloadWriter w;
      for (std::uint32_t c : rf_.CapabilityCounts(kind)) w.U32(c);
      out = w.Take();
      return kOk;
    }
    case kCapabilityLists: {
      in.U32();
      const std::uint32_t kind = in.U32();
      for (int i = 0; i < 12; ++i) in.U32();  // the counts: the sizes below follow from them
      in.U32();
      in.U32();
      std::array<std::uint32_t, 12> sizes{};
      for (auto& s : sizes) s = in.U32();
      if (!in.ok() || kind > 1) return kInvalidArgument;
      out = rf_.CapabilityLists(kind, sizes);
      return kOk;
    }
    case kFixedCapabilityShort:
    case kFixedCapabilityLong: {
      in.U32();
      const std::uint32_t kind = in.U32();
      if (!in.ok() || kind > 1) return kInvalidArgument;
      out = rf_.FixedCapability(kind, ordinal == kFixedCapabilityLong ? 300 : 100);
      return kOk;
    }
    case kAptBlockInfoCounts: {
      in.U32();
      const std::uint32_t rat = in.U32();
      if (!in.ok() || rat > 1) return kInvalidArgument;
      out = PayloadWriter().U32(0).U32(0).U32(static_cast<std::uint32_t>(rf_.routes(rat).size())).Take();
      return kOk;
    }
    case kAptBlockInfoLists20:
    case kAptBlockInfoLists16: {
      in.U32();
      const std::uint32_t rat = in.U32(), c1 = in.U32(), c2 = in.U32(), c3 = in.U32();
      if (!in.ok() || rat > 1 || c1 > 300 || c2 > 300 || c3 > 300) return kInvalidArgument;
      out = rf_.BlockInfoLists(rat, c1, c2, c3, ordinal == kAptBlockInfoLists20 ? 20 : 16);
      return kOk;
    }
    case kAptBlockInfoLong:
    case kAptBlockInfoShort: {
      in.U32();
      const std::uint32_t rat = in.U32();
      if (!in.ok() || rat > 1) return kInvalidArgument;
      out = rf_.BlockInfoFixed(rat, ordinal == kAptBlockInfoLong ? 300 : 100);
      return kOk;
    }
    case kAptReceive:
    case kAptSend: {
      in.U32();
      const std::size_t size = ordinal == kAptReceive ? kAptReceiveRequestSize : kAptSendRequestSize;
      Bytes req(size);
      in.Raw(req.data(), size);
      if (!in.ok()) return kTransferRefused;
      out = ordinal == kAptReceive ? rf_.AptReceive(req) : rf_.AptSend(req);
      return kOk;
    }
    case kPushTxOn: {
      in.U32();
      rf_.lastPushTx.assign(kPushTxRequestSize, 0);
      in.Raw(rf_.lastPushTx.data(), kPushTxRequestSize);
      if (!in.ok()) return kInvalidArgument;
      rf_.pushTxOn = true;
      out = PayloadWriter().U32(0).Take();
      return kOk;
    }
    case kPushTxOff:
      rf_.pushTxOn = false;
      return kOk;
    case kContinuousRxOn: {
      in.U32();
      rf_.lastContinuousRx.assign(kContinuousRxRequestSize, 0);
      in.Raw(rf_.lastContinuousRx.data(), kContinuousRxRequestSize);
      if (!in.ok()) return kInvalidArgument;
      rf_.continuousRxOn = true;
      return kOk;
    }
    case kContinuousRxOff:
      rf_.continuousRxOn = false;
      return kOk;
    default:
      return kNotSupported;  // not reached: IsServed
  }
}

}  // namespace sim
