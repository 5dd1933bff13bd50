// The library's one exported name: its entries by number.
#include "meta_entries.h"
#include "win32/ordinal_exports.h"

namespace {

using win32::AsEntry;
using namespace metacore;
namespace e = metacore::entries;

// Pairs each ordinal with its function. AsEntry brings functions of different signatures to the
// one type the table holds, so the compiler cannot notice a number paired with the wrong function
// or a caller using an old parameter list; a changed signature has to be matched by whoever calls
// through the table.
const win32::OrdinalExport kEntries[] = {
    {kOpenHandle, AsEntry(&e::OpenHandle)},
    {kSetStatusCallback, AsEntry(&e::SetStatusCallback)},
    {kSetSecondCallback, AsEntry(&e::SetSecondCallback)},
    {kModeStep, AsEntry(&e::ModeStep)},
    {kConnect, AsEntry(&e::Connect)},
    {kWaitStep, AsEntry(&e::WaitStep)},
    {kReadyStep, AsEntry(&e::ReadyStep)},
    {kFirstLeaveStep, AsEntry(&e::FirstLeaveStep)},
    {kLeaveStep, AsEntry(&e::LeaveStep)},
    {kReleaseHandle, AsEntry(&e::ReleaseHandle)},
    {kLastLeaveStep, AsEntry(&e::LastLeaveStep)},
    {kErrorText, AsEntry(&e::ErrorText)},
    {kIsSupported, AsEntry(&e::IsSupported)},
    {kLteCapability, AsEntry(&e::LteCapability)},
    {kMultiRatCapability, AsEntry(&e::MultiRatCapability)},
    {kNrCaConfig, AsEntry(&e::NrCaConfig)},
    {kCapabilityCounts, AsEntry(&e::CapabilityCounts)},
    {kCapabilityLists, AsEntry(&e::CapabilityLists)},
    {kFixedCapabilityShort, AsEntry(&e::FixedCapabilityShort)},
    {kFixedCapabilityLong, AsEntry(&e::FixedCapabilityLong)},
    {kAptBlockInfoCounts, AsEntry(&e::AptBlockInfoCounts)},
    {kAptBlockInfoLists20, AsEntry(&e::AptBlockInfoLists20)},
    {kAptBlockInfoLists16, AsEntry(&e::AptBlockInfoLists16)},
    {kAptBlockInfoLong, AsEntry(&e::AptBlockInfoLong)},
    {kAptBlockInfoShort, AsEntry(&e::AptBlockInfoShort)},
    {kAptReceive, AsEntry(&e::AptReceive)},
    {kAptSend, AsEntry(&e::AptSend)},
    {kPushTxOn, AsEntry(&e::PushTxOn)},
    {kPushTxOff, AsEntry(&e::PushTxOff)},
    {kContinuousRxOn, AsEntry(&e::ContinuousRxOn)},
    {kContinuousRxOff, AsEntry(&e::ContinuousRxOff)},
};

}  // namespace

// The C linkage keeps the symbol name unmangled and also gives this const object external linkage,
// which a namespace-scope const would otherwise lack. The default visibility exports it even when
// the build hides symbols. The row count comes from the array itself, so a new row needs no other
// change here.
extern "C" __attribute__((visibility("default"))) const win32::OrdinalTable orvessa_ordinal_table{
    kEntries, sizeof kEntries / sizeof kEntries[0]};
