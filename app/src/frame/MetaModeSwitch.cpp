/*
 * Takes a module into META mode and back out through a library whose entries are bound by ordinal
 * on first use. SwitchToMeTaMode opens a handle and walks a fixed chain of library steps, where
 * the first non-zero result skips the rest; SwitchToNormalMode runs the leaving steps on that same
 * handle. Both work on g_nMetaHandle, negative while no handle is held, and on g_bMetaConnected,
 * which becomes 1 once the whole chain has succeeded. A failed step ends in Fail, which keeps the
 * text, logs it and blocks on a message box.
 */
#include "orvessa/MetaModeSwitch.h"

#include <atomic>
#include <string>

#include "app/AppLog.h"
#include "metacore/MetaCore.h"
#include "orvessa/ModuleTransports.h"
#include "win32/library.h"
#include "win32/message_box.h"

CStringA g_strMetaError;

namespace {
// Run at the start of SwitchToNormalMode, before the handle is looked at; null means there is
// nothing to wait for.
std::atomic<void (*)()> g_leaveWaiter{nullptr};
}  // namespace

void SetMetaLeaveWaiter(void (*waiter)()) { g_leaveWaiter.store(waiter); }

namespace {

using namespace metacore;

// The library's entries, bound once on first use.
struct MetaEntries {
  bool loaded = false;
  OpenHandleFn openHandle = nullptr;
  SetStatusCallbackFn setStatusCallback = nullptr;
  SetSecondCallbackFn setSecondCallback = nullptr;
  HandleStepFn modeStep = nullptr;
  ConnectFn connect = nullptr;
  TimedStepFn waitStep = nullptr;
  TimedStepFn readyStep = nullptr;
  HandleStepFn firstLeaveStep = nullptr;
  HandleStepFn leaveStep = nullptr;
  ReleaseHandleFn releaseHandle = nullptr;
  LastLeaveStepFn lastLeaveStep = nullptr;
  ErrorTextFn errorText = nullptr;
};

// MAKEINTRESOURCEA passes the ordinal where GetProcAddress expects a name. A missing ordinal
// leaves out null and returns false, which ends the && chain in Entries.
template <class Fn>
bool Bind(HMODULE lib, int ordinal, Fn& out) {
  out = win32::EntryAs<Fn>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)));
  return out != nullptr;
}

// The static is initialised once, even with several threads calling, so a failed load is not tried
// again in the same run. One missing entry keeps loaded false although others may be bound: test
// loaded before calling through the table.
const MetaEntries& Entries() {
  static const MetaEntries entries = [] {
    MetaEntries e;
    HMODULE lib = LoadLibraryA(kLibraryFile);
    if (!lib) return e;
    e.loaded = Bind(lib, kOpenHandle, e.openHandle) && Bind(lib, kSetStatusCallback, e.setStatusCallback) &&
               Bind(lib, kSetSecondCallback, e.setSecondCallback) && Bind(lib, kModeStep, e.modeStep) &&
               Bind(lib, kConnect, e.connect) && Bind(lib, kWaitStep, e.waitStep) &&
               Bind(lib, kReadyStep, e.readyStep) && Bind(lib, kFirstLeaveStep, e.firstLeaveStep) &&
               Bind(lib, kLeaveStep, e.leaveStep) && Bind(lib, kReleaseHandle, e.releaseHandle) &&
               Bind(lib, kLastLeaveStep, e.lastLeaveStep) && Bind(lib, kErrorText, e.errorText);
    return e;  // the library stays loaded for the rest of the run
  }();
  return entries;
}

void Fail(const char* switchName, const std::string& text) {
  g_strMetaError = text.c_str();
  const std::string box = std::string(switchName) + ": " + text;
  CAppLog::GetInstance()->WriteA(1, box.c_str());
  MessageBoxA(nullptr, box.c_str(), "warning", MB_OK);
}

void FailWithCode(const MetaEntries& e, const char* switchName, int code) {
  // The text may be null, and building a std::string from null is undefined.
  const char* text = e.errorText(code);
  Fail(switchName, text ? text : "");
}

// Releases the handle, if one is held; the variable ends below 0.
void ReleaseHandle(const MetaEntries& e) {
  int handle = g_nMetaHandle.load();
  if (handle < 0) return;
  e.releaseHandle(&handle);
  // The library gets the address of a local copy and may rewrite it. Whatever it leaves there, a
  // negative value is stored: a handle 3 left untouched becomes -1.
  g_nMetaHandle.store(handle < 0 ? handle : -1);
}

}  // namespace

const char* MetaStatusText(int status) {
  static const char* const kTexts[] = {
      "received a corrupted frame",
      "there was no callback function installed.",
      "received a corrupted primitive.",
      "there was no sufficient memory.",
      "retrieved a callback function; however, the user input arguments were invalid.",
      "received the corrupted data.",
      "successfully executed function.",
      "SP META received a confirmation data but the status was not OK.",
  };
  // The index is the status itself: 6 gives "successfully executed function.", while 8 or -1 gives
  // an empty text.
  return status >= 0 && status < 8 ? kTexts[status] : "";
}

void MetaStatusCallback(int status) { (void)MetaStatusText(status); }

void MetaEmptyCallback(const void*, int) {}

bool MetaTransportAvailable() { return true; }

bool SwitchToMeTaMode(int portNumber) {
  std::uint8_t request[kConnectRequestSize] = {};
  std::uint8_t report[kConnectReportSize] = {};
  // Writes four bytes, lowest first, whatever the machine's byte order: put(148, 60000) stores
  // 0x60, 0xEA, 0, 0 at offsets 148 to 151.
  auto put = [&request](int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) request[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, static_cast<std::uint32_t>(portNumber));
  put(4, 9);
  put(8, 255);
  put(148, 60000);
  put(152, 9);
  put(168, 0x12);
  int stopFlag = 0;

  const MetaEntries& e = Entries();
  if (!e.loaded) {
    Fail("SwitchToMeTaMode", std::string(kLibraryFile) + " cannot be loaded");
    return false;
  }
  // A session still marked as connected is left before a new handle takes its place in
  // g_nMetaHandle.
  if (g_bMetaConnected.load() == 1) SwitchToNormalMode();

  int handle = -1;
  int r = e.openHandle(&handle, 1);
  // Stored as soon as it is open, so that ReleaseHandle finds it when a later step fails.
  if (r == 0) g_nMetaHandle.store(handle);
  if (r == 0) r = e.setStatusCallback(handle, &MetaStatusCallback, 0, 0, 0, 0, 0, 0);
  if (r == 0) r = e.setSecondCallback(handle, &MetaEmptyCallback, 0);
  if (r == 0) r = e.modeStep(handle);
  if (r == 0) r = e.connect(handle, request, kConnectRequestSize, &stopFlag, report);
  if (r == 0) r = e.waitStep(handle, 5000, 10);
  if (r == 0) r = e.readyStep(handle, 5000, 1);
  if (r == 0) r = e.waitStep(handle, 5000, 10);
  if (r == 0) {
    g_bMetaConnected.store(1);
    return true;
  }
  FailWithCode(e, "SwitchToMeTaMode", r);
  // A handle obtained on the way is not kept: the next switch opens its own.
  ReleaseHandle(e);
  return false;
}

bool SwitchToNormalMode() {
  if (void (*wait)() = g_leaveWaiter.load()) wait();
  // Without a handle there is nothing to leave, which counts as success.
  if (g_nMetaHandle.load() < 0) return true;
  const MetaEntries& e = Entries();
  if (!e.loaded) return false;
  const int handle = g_nMetaHandle.load();
  int r = e.firstLeaveStep(handle);
  if (r == 0) {
    e.leaveStep(handle);
    r = e.modeStep(handle);
  }
  if (r == 0) {
    e.leaveStep(handle);
    ReleaseHandle(e);
    // This step takes no handle, so it can follow the release.
    r = e.lastLeaveStep();
  }
  if (r == 0) {
    if (g_nMetaHandle.load() >= 0) return false;
    g_bMetaConnected.store(0);
    return true;
  }
  FailWithCode(e, "SwitchToNormalMode", r);
  // ReleaseHandle returns at once if the handle was already given back before the last step
  // failed.
  if (r == kPortLost) {
    // The META port is gone: there is no META mode left to leave.
    ReleaseHandle(e);
    g_bMetaConnected.store(0);
  }
  return false;
}
