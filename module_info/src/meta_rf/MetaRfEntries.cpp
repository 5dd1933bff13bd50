/*
 * Loads the META library on the first request and binds its functions by ordinal into one table
 * that all callers share. The table is a function-local static, so it is built once even with
 * several threads, and a failed load is not tried again. Callers test loaded before using the
 * table; MetaLibraryText tests only the pointer it needs.
 */
#include "module_info/meta_rf/MetaRfEntries.h"

#include <cstring>

#include "win32/library.h"

namespace {

using namespace metacore;

template <class Fn>
bool Bind(HMODULE lib, int ordinal, Fn& out) {
  // MAKEINTRESOURCEA passes the ordinal in place of a name.
  out = win32::EntryAs<Fn>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)));
  return out != nullptr;
}

// A text longer than this is cut: it goes into boxes and log lines.
constexpr std::size_t kMaxTextLength = 512;

}  // namespace

const MetaRfEntries& GetMetaRfEntries() {
  static const MetaRfEntries entries = [] {
    MetaRfEntries e;
    HMODULE lib = LoadLibraryA(kLibraryFile);
    if (!lib) return e;
    // Binding stops at the first missing entry, so loaded means that all are present. errorText
    // comes first and can therefore work even when a later entry is missing.
    e.loaded = Bind(lib, kErrorText, e.errorText) && Bind(lib, kIsSupported, e.isSupported) &&
               Bind(lib, kLteCapability, e.lteCapability) && Bind(lib, kMultiRatCapability, e.multiRatCapability) &&
               Bind(lib, kNrCaConfig, e.nrCaConfig) && Bind(lib, kCapabilityCounts, e.capabilityCounts) &&
               Bind(lib, kCapabilityLists, e.capabilityLists) &&
               Bind(lib, kFixedCapabilityShort, e.fixedCapabilityShort) &&
               Bind(lib, kFixedCapabilityLong, e.fixedCapabilityLong) &&
               Bind(lib, kAptBlockInfoCounts, e.aptBlockInfoCounts) &&
               Bind(lib, kAptBlockInfoLists20, e.aptBlockInfoLists20) &&
               Bind(lib, kAptBlockInfoLists16, e.aptBlockInfoLists16) &&
               Bind(lib, kAptBlockInfoLong, e.aptBlockInfoLong) && Bind(lib, kAptBlockInfoShort, e.aptBlockInfoShort) &&
               Bind(lib, kAptReceive, e.aptReceive) && Bind(lib, kAptSend, e.aptSend) &&
               Bind(lib, kPushTxOn, e.pushTxOn) && Bind(lib, kPushTxOff, e.pushTxOff) &&
               Bind(lib, kContinuousRxOn, e.continuousRxOn) && Bind(lib, kContinuousRxOff, e.continuousRxOff);
    return e;
  }();
  return entries;
}

std::string MetaLibraryText(int code) {
  const MetaRfEntries& e = GetMetaRfEntries();
  const char* text = e.errorText ? e.errorText(code) : nullptr;
  if (!text) return {};
  return std::string(text, strnlen(text, kMaxTextLength));
}
