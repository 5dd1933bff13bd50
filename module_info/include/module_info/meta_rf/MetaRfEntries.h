// The META library's RF entries as the META RF page uses them, bound by
// ordinal from the library the mode switch loads. `loaded` is false when the
// library or one of the entries is missing; then no entry may be called.
#pragma once

#include <string>

#include "metacore/MetaCore.h"

struct MetaRfEntries {
  bool loaded = false;
  metacore::ErrorTextFn errorText = nullptr;
  metacore::IsSupportedFn isSupported = nullptr;
  metacore::CapabilityRecordFn lteCapability = nullptr;
  metacore::CapabilityRecordFn multiRatCapability = nullptr;
  metacore::CapabilityRecordFn nrCaConfig = nullptr;
  metacore::CapabilityCountsFn capabilityCounts = nullptr;
  metacore::CapabilityListsFn capabilityLists = nullptr;
  metacore::FixedCapabilityFn fixedCapabilityShort = nullptr;
  metacore::FixedCapabilityFn fixedCapabilityLong = nullptr;
  metacore::AptBlockInfoCountsFn aptBlockInfoCounts = nullptr;
  metacore::AptBlockInfoListsFn aptBlockInfoLists20 = nullptr;
  metacore::AptBlockInfoListsFn aptBlockInfoLists16 = nullptr;
  metacore::AptBlockInfoFixedFn aptBlockInfoLong = nullptr;
  metacore::AptBlockInfoFixedFn aptBlockInfoShort = nullptr;
  metacore::AptTransferFn aptReceive = nullptr;
  metacore::AptTransferFn aptSend = nullptr;
  metacore::PushTxOnFn pushTxOn = nullptr;
  metacore::PushTxOffFn pushTxOff = nullptr;
  metacore::ContinuousRxFn continuousRxOn = nullptr;
  metacore::ContinuousRxFn continuousRxOff = nullptr;
};

// Bound once, on first use; the library stays loaded.
const MetaRfEntries& GetMetaRfEntries();

// The library's text for a code, bounded and never null ("" without the
// library).
std::string MetaLibraryText(int code);
