/*
 * Switches the push TX and continuous RX tests through the library entries and turns the return
 * code into an outcome: 0 with a success text, or 3 with the library's text for the code. The
 * shared handle g_nMetaHandle is read anew at each request. Without loaded entries nothing is
 * called and the outcome is that of kInvalidArgument.
 */
#include "module_info/meta_rf/MetaTestCalls.h"

#include "module_info/meta_rf/MetaRfEntries.h"
#include "orvessa/ModuleTransports.h"

namespace {

constexpr int kTimeoutMs = 10000;

MetaCallOutcome Outcome(const char* prefix, int code) {
  if (code == 0) return {0, std::string(prefix) + "succeeed!"};
  return {3, std::string(prefix) + MetaLibraryText(code)};
}

}  // namespace

MetaCallOutcome MetaPushTxOn(const std::array<std::uint8_t, 84>& request) {
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return Outcome("ON Push TX: ", metacore::kInvalidArgument);
  int out = 0;
  return Outcome("ON Push TX: ", e.pushTxOn(g_nMetaHandle.load(), kTimeoutMs, request.data(), &out));
}

MetaCallOutcome MetaPushTxOff() {
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return Outcome("OFF Forced Push TX: ", metacore::kInvalidArgument);
  return Outcome("OFF Forced Push TX: ", e.pushTxOff(g_nMetaHandle.load(), kTimeoutMs));
}

MetaCallOutcome MetaContinuousRxOn(const std::array<std::uint8_t, 40>& request) {
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return Outcome("ON Continuous RX: ", metacore::kInvalidArgument);
  const int handle = g_nMetaHandle.load();
  // The start request goes out only if this query returns 0; otherwise the query's own code
  // becomes the outcome, and the request is never sent.
  int code = e.isSupported(handle, kTimeoutMs, "META_MMRf_EN_ContRx_V7_r");
  if (code == 0) code = e.continuousRxOn(handle, kTimeoutMs, request.data());
  return Outcome("ON Continuous RX: ", code);
}

MetaCallOutcome MetaContinuousRxOff() {
  const MetaRfEntries& e = GetMetaRfEntries();
  if (!e.loaded) return Outcome("OFF Continuous RX: ", metacore::kInvalidArgument);
  return Outcome("OFF Continuous RX: ", e.continuousRxOff(g_nMetaHandle.load(), kTimeoutMs, nullptr));
}
