// The 38 exports: the call frame every export follows, initialisation and
// uninitialisation, and the card operations wrapped in the card connection.
// One process-wide lock is held for each export's whole run, so a second
// thread waits for the first; a call from inside one of the assistant's own
// callbacks (which run under that lock) is refused with 0x2020.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/lpa_api.h"
#include "core/lpa_error.h"
#include "core/lpa_es10c.h"
#include "core/lpa_log.h"
#include "core/lpa_manager.h"
#include "core/lpa_memory.h"
#include "core/lpa_parameters.h"
#include "core/lpa_rsp_operations.h"
#include "driver/httpmedia_manager.h"
#include "driver/semedia_manager.h"

namespace {

// Includes the NUL, so a path has at most 259 characters.
constexpr int kPathMax = 260;
const std::int32_t kApiVersion[2] = {1, 7};
const std::int32_t kRelease[4] = {1, 6, 1, 1};

// Guards the file-level state below as well as the run of an export. It is not recursive, so a
// thread that holds it must not lock it again; t_inside prevents that.
std::mutex g_apiLock;
// Set while this thread holds g_apiLock. Being per thread, it refuses only a nested call, while a
// call from another thread waits at the mutex.
thread_local bool t_inside = false;

// True only after Initialize has run to its end; lpaUninitialize clears it.
bool g_initialized = false;
// Not cleared by lpaUninitialize, so the parameter setup runs once per process and is not repeated
// by a later initialisation.
bool g_managerInitialized = false;
// Set by FrameBegin for the closing log line of FrameEnd. One buffer is enough, since exports
// cannot overlap.
char g_apiName[64] = {};
char g_logPath[kPathMax] = {};
char g_backupPath[kPathMax] = {};
char g_configPath[kPathMax] = {};

// Holds the lock for one export; refuses a call made from inside another.
class ApiLock {
 public:
  // Leaves lock_ empty for a nested call, and that is how refused() and the destructor recognise
  // it.
  ApiLock() {
    if (t_inside) return;
    lock_ = std::unique_lock<std::mutex>(g_apiLock);
    t_inside = true;
  }
  // The flag is cleared here, before the member lock_ is destroyed and unlocks the mutex. A
  // refused inner object does not own the lock and leaves the flag of the outer call set.
  ~ApiLock() {
    if (lock_.owns_lock()) t_inside = false;
  }
  // Must be tested right after construction, as the constructor cannot report a refusal itself. It
  // logs and records the error without waiting, because this thread already holds the lock.
  bool refused() {
    if (lock_.owns_lock()) return false;
    lpaLogMessage(LPA_LOG_ERR, "call refused: the assistant is running already on this thread");
    lpaSetLastErrorCode(LPA_ERROR_PROCESSING_ERROR);
    return true;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

// Clearing the error code first means that the code read after an export belongs to that export.
// Whatever is called between here and FrameEnd may set it.
void FrameBegin(const char* name) {
  lpaLogMessage(LPA_LOG_DEB, "[LPASDKAPI] <%s> started", name);
  std::snprintf(g_apiName, sizeof g_apiName, "%s", name);
  lpaResetErrorCode();
}

// Reads the code without clearing it, so that the application can still fetch it with
// lpaGetErrorCode.
void FrameEnd() {
  const std::int32_t code = lpaGetErrorCodeNoClear();
  if (code) lpaLogMessage(LPA_LOG_DEB, "[LPASDKAPI] <%s> terminated (API error: 0x%lx) ", g_apiName, static_cast<unsigned long>(code));
  else lpaLogMessage(LPA_LOG_DEB, "[LPASDKAPI] <%s> terminated", g_apiName);
  lpaLogFlush();
}

// Opens the card connection, runs the operation when it opened, closes it in
// every case. True only when the operation succeeded and no context stays.
template <typename Operation>
bool CardOperation(const char* name, LpaOperationCounters* counters, Operation operation) {
  lpaLogMessage(LPA_LOG_INF, "++ %s()", name);
  // Zeroed before connecting, so a failed connection reports zero counts and not what the caller's
  // memory held.
  if (counters) *counters = {0, 0};
  bool ok = false;
  if (_lpaManagerConnectReaderAndSelectISDR()) ok = operation();
  // Also runs when connecting failed, since that may have stopped halfway. A failed close turns a
  // successful operation into false, even though the card has already carried it out.
  const bool closed = _lpaManagerUnselectISDRAndDisconnectReader();
  ok = ok && closed;
  lpaLogMessage(LPA_LOG_INF, "-- %s() : return %s", name, ok ? "true" : "false");
  return ok;
}

// The frame for the exports that report an error code: lock, reset, body, closing log line. The
// body runs under the lock, so it must call internal functions and not another export, which would
// be refused.
template <typename Body>
bool Framed(const char* name, Body body) {
  ApiLock lock;
  if (lock.refused()) return false;
  FrameBegin(name);
  const bool ok = body();
  FrameEnd();
  return ok;
}

template <typename Operation>
bool FramedCard(const char* name, LpaOperationCounters* counters, Operation operation) {
  // The connection is opened and closed inside the frame, so the error codes it sets count for
  // this export and the lock covers the whole card session.
  return Framed(name, [&] { return CardOperation(name, counters, operation); });
}

template <typename Operation>
bool FramedRsp(const char* name, const LpaCallbacks* callbacks, LpaOperationCounters* counters, Operation operation) {
  return Framed(name, [&] {
    // The callbacks are in place before the connection opens and are removed after it closes, so
    // they cover both ends. Clearing them keeps a later export from calling into an application
    // that no longer expects it.
    lpaManagerSetApplicationCallbacks(callbacks);
    const bool ok = CardOperation(name, counters, operation);
    lpaManagerClearApplicationCallbacks();
    return ok;
  });
}

// The error is set inside the body because FrameBegin would wipe one that was set earlier.
bool Unavailable(const char* name) {
  return Framed(name, [] {
    lpaSetLastErrorCode(LPA_ERROR_EXTENDED_API_UNAVAILABLE);
    return false;
  });
}

void Banner() {
  static const char* const kLines[] = {"  - LPA_SDK__PLATFORM_WIN", "  - LPA_SDK__MEMORY", "  - LPA_SDK__MEMORY_MONITORING",
                                       "  - LPA_SDK__SEMEDIA_DRIVER_GENERIC_MODEM"};
  lpaLogMessage(LPA_LOG_INF, "---==========================---");
  lpaLogMessage(LPA_LOG_INF, "--------------------------------");
  lpaLogMessage(LPA_LOG_INF, "LPA Module release %d.%d.%d.%d", kRelease[0], kRelease[1], kRelease[2], kRelease[3]);
  lpaLogMessage(LPA_LOG_INF, "LPA API : %d.%d", kApiVersion[0], kApiVersion[1]);
  lpaLogMessage(LPA_LOG_INF, "Build option(s):");
  for (const char* line : kLines) lpaLogMessage(LPA_LOG_INF, "%s", line);
  // This value and the next are only printed. Changing them here does not alter the transfer,
  // whose block size is kStoreDataBlock.
  lpaLogMessage(LPA_LOG_INF, "  - LPA_SDK__NUMBER_OF_RETRY_FOR_CHAINED_GET_RESPONSE - Value: %d", 2);
  lpaLogMessage(LPA_LOG_INF, "  - LPA_SDK__MAX_SIZE_OF_DATA_IN_STORE_DATA_APDU - Value: %d", 255);
  lpaLogMessage(LPA_LOG_INF, "--------------------------------");
  lpaLogMessage(LPA_LOG_INF, "------ LPA Initialize ------");
  lpaLogMessage(LPA_LOG_INF, "LPAManager initialization ...");
}

// Runs in a fixed order: paths, log, parameters, card driver, HTTP, configuration file. The log
// comes early so that the later steps can write to it. A failure stops at that step without
// undoing the earlier ones, and g_initialized stays false, so the application may call again.
bool Initialize(const char* input, const char* output) {
  g_logPath[0] = g_backupPath[0] = '\0';
  if (!input || std::strlen(input) >= kPathMax || !output || std::strlen(output) >= kPathMax) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  // snprintf returns the length it needed, so a result of 260 or more means a cut path. The backup
  // name adds 16 characters, which limits the output folder to 243: 243 + 16 = 259 fits, 244 does
  // not.
  const int a = std::snprintf(g_logPath, sizeof g_logPath, "%s//%s", output, "lpa.log");
  const int b = std::snprintf(g_backupPath, sizeof g_backupPath, "%s//%s", output, "lpa.backup.log");
  if (a < 0 || a >= kPathMax || b < 0 || b >= kPathMax) {
    g_logPath[0] = g_backupPath[0] = '\0';
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // The limitation is off while the startup lines are written; the calling export turns it on at
  // the end. A log that is already installed is left with the setting it has.
  if (!lpaLogIsInstalled()) {
    lpaLogInstall();
    lpaLogOperations()->setLimitation(0);
  }
  if (!lpaLogOperations()->isOpen()) lpaLogOperations()->open(g_logPath, g_backupPath);
  Banner();
  // The parameters must be set up before the configuration file is loaded into them further down.
  if (!g_managerInitialized) {
    lpaParametersManagerInitialize();
    lpaManagerClearApplicationCallbacks();
    g_managerInitialized = true;
  }
  lpaLogMessage(LPA_LOG_INF, "LPAManager initialization done successfully");
  lpaLogMessage(LPA_LOG_INF, "Initialize SE Media () ...");
  if (!seMediaManagerInitialize()) {
    lpaLogMessage(LPA_LOG_ERR, "Error occured during SE Media initialization");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  // Registered after the driver has been initialised and before any card operation can run.
  seMediaManagerSetCallbackEventExecutionError(_lpaManagerEventExecutionErrorCallback);
  lpaLogMessage(LPA_LOG_INF, "Initialize HTTP Media () ...");
  if (!lpaManagerInitializeHttpMedia()) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "Manage Configuration file ...");
  // The configuration comes from the input folder, while the logs went to the output folder. With
  // 15 characters added, the input folder can have at most 244.
  const int c = std::snprintf(g_configPath, sizeof g_configPath, "%s%s%s", input, "/", "lpa_config.ini");
  if (c < 0 || c >= kPathMax) {
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "Loading configuration file (if present) ...");
  bool opened = false;
  // The file is optional: opened only picks the log line, and the load result does not affect the
  // return value.
  lpaConfigFileLoad(g_configPath, &opened);
  lpaLogMessage(LPA_LOG_INF, opened ? "Configuration file loaded" : "Configuration file not present");
  g_initialized = true;
  return true;
}

}  // namespace

extern "C" {

// Does not use Framed, whose first log line would come before the log is installed. A second call
// while initialised returns false at once and changes nothing, not even the error code.
bool lpaInitializeWithInputOutputFolder(const char* inputFolder, const char* outputFolder) {
  ApiLock lock;
  if (lock.refused()) return false;
  if (g_initialized) return false;
  const bool ok = Initialize(inputFolder, outputFolder);
  lpaLogMessage(LPA_LOG_INF, "Activate log limitation mechanism ...");
  // Reached after a failed Initialize too. The test is needed because a bad folder makes it return
  // before the log is installed.
  if (lpaLogIsInstalled()) lpaLogOperations()->setLimitation(1);
  lpaLogMessage(LPA_LOG_INF, "--------------------------------");
  lpaLogFlush();
  return ok;
}

bool lpaInitialize(const char* folder) { return lpaInitializeWithInputOutputFolder(folder, folder); }

bool lpaUninitialize(void) {
  ApiLock lock;
  if (lock.refused()) return false;
  if (!g_initialized) return false;
  lpaLogMessage(LPA_LOG_INF, "------ LPA Uninitialize ------");
  // Card and HTTP media go down before the log closes, so that they can still write to it.
  if (seMediaManagerIsInitialized()) seMediaManagerUninitialize();
  if (httpMediaManagerIsInitialized()) httpMediaManagerDelete();
  if (lpaLogIsInstalled()) lpaLogOperations()->close();
  g_initialized = false;
  return true;
}

// Inside a callback this returns false even though the module is initialised, as a nested call is
// refused like any other.
bool lpaIsInitialized(void) {
  ApiLock lock;
  if (lock.refused()) return false;
  return g_initialized;
}

// Needs no lock, because it returns a pointer to a constant array of two numbers, major and minor.
const std::int32_t* lpaGetApiVersion(void) { return kApiVersion; }

// The caller's array must have room for four numbers. A null one gives false without an error
// code.
bool lpaGetVersion(std::int32_t version[4]) {
  return Framed("lpaGetVersion", [&] {
    if (!version) return false;
    std::memcpy(version, kRelease, sizeof kRelease);
    return true;
  });
}

// Written out by hand instead of using Framed, because FrameBegin would reset the very code that
// is to be returned. A nested call gets LPA_ERROR_PROCESSING_ERROR as its result.
std::int32_t lpaGetErrorCode(void) {
  ApiLock lock;
  if (lock.refused()) return LPA_ERROR_PROCESSING_ERROR;
  lpaLogMessage(LPA_LOG_DEB, "[LPASDKAPI] <%s> started", "lpaGetErrorCode");
  std::snprintf(g_apiName, sizeof g_apiName, "%s", "lpaGetErrorCode");
  const std::int32_t code = lpaTakeErrorCode();
  FrameEnd();
  return code;
}

const char* lpaGetErrorCodeDescription(std::int32_t code) {
  const char* name = lpaErrorName(code);
  // Unknown codes get a fixed text, so the application has a string to print in any case.
  return name ? name : "Unknown LPA API Error Code";
}

const LpaErrorRow* lpaExGetListErrorCodeDescription(void) { return LpaErrorTable; }

// The exports in this group open no card connection; they return false with
// LPA_ERROR_EXTENDED_API_UNAVAILABLE recorded.
bool lpaExCardReset(void) { return Unavailable("lpaExCardReset"); }
bool lpaExCheckMemoryAllocated(void) { return Unavailable("lpaExCheckMemoryAllocated"); }
bool lpaExClearProfileNotification(void) { return Unavailable("lpaExClearProfileNotification"); }
bool lpaExGetExtraVersion(void) { return Unavailable("lpaExGetExtraVersion"); }
bool lpaExGetFullParametersList(void) { return Unavailable("lpaExGetFullParametersList"); }
bool lpaExGetMemoryStatus(void) { return Unavailable("lpaExGetMemoryStatus"); }
bool lpaExGetProfileNotificationList(void) { return Unavailable("lpaExGetProfileNotificationList"); }
bool lpaExWriteMemoryStatusDumpToLog(void) { return Unavailable("lpaExWriteMemoryStatusDumpToLog"); }

bool lpaSetConfigParameter(const char* name, std::int32_t type, const void* value) {
  return Framed("lpaSetConfigParameter", [&] { return lpaManagerSetConfigParameter(name, type, value, false); });
}

bool lpaGetConfigParameter(const char* name, std::int32_t type, void* buffer, std::uint32_t size) {
  return Framed("lpaGetConfigParameter", [&] { return lpaManagerGetConfigParameter(name, type, buffer, size); });
}

bool lpaIsConfigParameterExist(const char* name, std::int32_t* type, bool* exists) {
  return Framed("lpaIsConfigParameterExist", [&] {
    bool writable = false;
    if (!lpaManagerIsConfigParameterExist(name, type, exists, &writable)) return false;
    // A parameter that the application may not write is reported as missing. The call itself still
    // returns true, so the answer is in *exists and not in the result.
    if (*exists && !writable) {
      *exists = false;
      *type = LPA_PARAMETER_TYPE_MISSING;
    }
    return true;
  });
}

bool lpaGetReaderList(char* names, std::uint32_t size, std::int32_t* count) {
  return Framed("lpaGetReaderList", [&] {
    if (!seMediaManagerIsInitialized() || !names || !count) return false;
    // The result is not tested here; the outcome is judged by the listing and the release below.
    if (!seMediaManagerIsContextEstablished()) seMediaManagerEstablishContext();
    const bool listed = seMediaManagerListReader(names, size, count);
    // Releases the context whether the listing worked or not, including one that was already open
    // before this call. Both steps must succeed for a true result.
    const bool released = seMediaManagerReleaseContext();
    return listed && released;
  });
}

bool lpaGetProfilesNumber(std::uint32_t* count) {
  return FramedCard("lpaGetProfilesNumber", nullptr, [&] { return lpaManagerGetProfilesNumber(count); });
}

namespace {

// Repeats the listing when a chained GET RESPONSE went wrong. It is called inside CardOperation,
// so all attempts share one card connection.
bool ListWithRetry(LpaProfileInfoList* list, bool compactCaller) {
  bool ok = false;
  for (int attempt = 1; attempt <= kLpaChainedAttempts; ++attempt) {
    // Starts as true for every attempt; the listing can clear it to forbid another one.
    bool retryAllowed = true;
    ok = compactCaller ? lpaManagerES10c_GetProfilesInfoCompact(list, &retryAllowed)
                       : lpaManagerES10c_GetProfilesInfo(list, &retryAllowed, false);
    // Leaves the loop on success, on a different error, when a retry is forbidden or on the last
    // attempt. As this comes before the reset, the error of the final attempt stays for the
    // application to read.
    if (lpaGetErrorCodeNoClear() != SE_MEDIA_E_CHAINING_GET_RESPONSE || !retryAllowed || attempt == kLpaChainedAttempts) break;
    // Without this the old chaining error would still be recorded after a later attempt succeeded,
    // and would cause a needless retry.
    lpaResetErrorCode();
    lpaLogMessage(LPA_LOG_WAR, "lpaManagerGetProfilesInfo: GetResponse chaining issue detected, try another time, nbExecGetResp = %d",
                  kLpaChainedAttempts - attempt);
  }
  return ok;
}

}  // namespace

bool lpaGetProfilesInfo(LpaProfileInfoList* list) {
  return FramedCard("lpaGetProfilesInfo", nullptr, [&] { return ListWithRetry(list, false); });
}

// Differs from lpaGetProfilesInfo only in using the compact listing; the retry rules are the same.
bool lpaGetProfilesInfo_ex(LpaProfileInfoList* list) {
  return FramedCard("lpaGetProfilesInfo_ex", nullptr, [&] { return ListWithRetry(list, true); });
}

bool lpaGetEID(LpaEid* eid) {
  return FramedCard("lpaGetEID", nullptr, [&] { return lpaManagerES10c_GetEID(eid); });
}

bool lpaMemoryReset(const std::uint8_t* options, std::uint32_t length) {
  return FramedCard("lpaMemoryReset", nullptr, [&] { return lpaManagerES10c_MemoryReset(options, length); });
}

// The name given to the frame is not that of the export, so the log shows
// lpaManagerES10c_EnableProfileByIccid for this call. Disable and delete below follow the same
// pattern, and all three differ only in the operation constant.
bool lpaEnableProfileByIccid(const std::uint8_t* iccid, std::uint32_t iccidLength) {
  return FramedCard("lpaManagerES10c_EnableProfileByIccid", nullptr,
                    [&] { return _doProfileOperationByIccid(LPA_PROFILE_ENABLE, iccid, iccidLength); });
}

bool lpaDisableProfileByIccid(const std::uint8_t* iccid, std::uint32_t iccidLength) {
  return FramedCard("lpaManagerES10c_DisableProfileByIccid", nullptr,
                    [&] { return _doProfileOperationByIccid(LPA_PROFILE_DISABLE, iccid, iccidLength); });
}

bool lpaDeleteProfileByIccid(const std::uint8_t* iccid, std::uint32_t iccidLength) {
  return FramedCard("lpaManagerES10c_DeleteProfileByIccid", nullptr,
                    [&] { return _doProfileOperationByIccid(LPA_PROFILE_DELETE, iccid, iccidLength); });
}

bool lpaSetNicknameByIccid(const std::uint8_t* iccid, std::uint32_t iccidLength, const std::uint8_t* nickname,
                           std::uint32_t nicknameLength) {
  return FramedCard("lpaSetNicknameByIccid", nullptr,
                    [&] { return lpaManagerES10c_SetNickname(iccid, iccidLength, nickname, nicknameLength); });
}

// The callbacks go two ways: FramedRsp installs them for the whole session, and the operation also
// gets them directly. A non-null counters is zeroed before the operation runs, so it must not
// carry totals over from an earlier call.
bool lpaSendPendingNotification(const LpaCallbacks* callbacks, LpaOperationCounters* counters) {
  return FramedRsp("lpaSendPendingNotification", callbacks, counters,
                   [&] { return lpaManagerSendPendingNotification(callbacks, counters); });
}

bool lpaDownloadProfile(const char* activationCode, const LpaCallbacks* callbacks, LpaOperationCounters* counters) {
  // The null stands for no confirmation code; otherwise this is the same path as
  // lpaDownloadProfileWithConfirmationCode.
  return FramedRsp("lpaDownloadProfile", callbacks, counters,
                   [&] { return lpaManagerDownloadProfileByActivationCode(activationCode, nullptr, callbacks, counters); });
}

bool lpaDownloadProfileWithConfirmationCode(const char* activationCode, const char* confirmationCode, const LpaCallbacks* callbacks,
                                            LpaOperationCounters* counters) {
  return FramedRsp("lpaDownloadProfileWithConfirmationCode", callbacks, counters, [&] {
    return lpaManagerDownloadProfileByActivationCode(activationCode, confirmationCode, callbacks, counters);
  });
}

// Takes no activation code, so the parser is not entered from here; callbacks and counters are
// handled as in the other downloads.
bool lpaDownloadProfileWithDefaultSMDPAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters) {
  return FramedRsp("lpaDownloadProfileWithDefaultSMDPAddress", callbacks, counters,
                   [&] { return lpaManagerDownloadProfileWithDefaultSMDPAddress(callbacks, counters); });
}

bool lpaDownloadProfileWithSMDSAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters) {
  return FramedRsp("lpaDownloadProfileWithSMDSAddress", callbacks, counters,
                   [&] { return lpaManagerDownloadProfileWithSMDSAddress(callbacks, counters); });
}

bool lpaGetSMDPAddress(LpaServerAddress* address) {
  return FramedCard("lpaGetSMDPAddress", nullptr, [&] { return lpaManagerES10a_GetSMDPAddress(address); });
}

bool lpaGetSMDSAddress(LpaServerAddress* address) {
  return FramedCard("lpaGetSMDSAddress", nullptr, [&] { return lpaManagerES10a_GetSMDSAddress(address); });
}

// Like the two address readers above, it opens and closes a card connection of its own, so setting
// and then reading back takes two sessions.
bool lpaSetDefaultSMDPAddress(const char* address) {
  return FramedCard("lpaSetDefaultSMDPAddress", nullptr, [&] { return lpaManagerES10a_SetDefaultDpAddress(address); });
}

}  // extern "C"
