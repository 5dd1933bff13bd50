/*
 * Sends extension commands to the modem: arguments are packed into a little-endian payload, passed
 * to SetCommand() or QueryCommand() with a service ID and command number, and the outcome is
 * logged. SetMember() and QueryMember() do the sending, except for the AT tunnel, which calls
 * SetCommand() itself because it needs the reply of a set. SendAtOverMBIM(), SetDualIPC() and the
 * three reboot functions connect an interface first; the others expect one to be connected.
 * Success is S_OK exactly, since a missing context comes back as a positive code.
 */
#include "service/ExtensionCommands.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "service/MbimResponseLog.h"
#include "service/MbnClient.h"
#include "service/MbnExports.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/text.h"

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void WriteU32(BYTE* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}
void WriteU16(BYTE* at, std::uint16_t v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
}
// Each byte is widened to 32 bits before the shift; as a plain int, a top byte of 0x80 or more
// would reach the sign bit.
std::uint32_t ReadU32(const BYTE* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}
// The bytes 34 12 give 0x1234.
std::uint16_t ReadU16(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

namespace {

using ClientGuard = std::lock_guard<std::recursive_mutex>;

// The connect-first steps: S_OK when an interface is connected afterwards.
HRESULT ConnectFirst(const char* name) {
  if (bInterfaceConnected) return S_OK;
  const HRESULT hr = ConnectMBIMInterface();
  if (FAILED(hr)) {
    VyxLog("%s: ConnectMBIMInterface FAILED with 0x%X\n", name, static_cast<unsigned>(hr));
    // A failed connect can leave event advices and objects in place, so they are taken down here;
    // hr keeps the connect's own result.
    DisconnectInterface();
  }
  return hr;
}

// One set: the result line ("OK", the port switches' pending status, or the
// failure) after the call.
HRESULT SetMember(const char* name, const wchar_t* service, std::uint32_t cid, const BYTE* payload,
                  std::uint32_t length, DWORD timeout, bool portSwitch) {
  // SetCommand() rejects a null length pointer and copies an answer into the buffer, so both are
  // supplied although the answer is dropped.
  std::vector<BYTE> answer(kExtensionAnswerSize, 0);
  uint32_t answerLength = 0;
  const HRESULT hr = SetCommand(CurrentInterfaceId().c_str(), service, cid, length, payload, &answerLength,
                                answer.data(), timeout);
  if (hr == S_OK)
    VyxLog("%s: SetCommand OK\n", name);
  else if (portSwitch && hr == kPortSwitchPending)
    VyxLog("%s: SetCommand 0x80548212\n", name);
  else
    VyxLog("%s: SetCommand FAILED, 0x%X\n", name, static_cast<unsigned>(hr));
  return hr;
}

// One query; on S_OK the answer must hold 1 to 4094 bytes.
HRESULT QueryMember(const char* name, const wchar_t* service, std::uint32_t cid, const BYTE* payload,
                    std::uint32_t length, DWORD timeout, const char* okLine, std::vector<BYTE>* answer,
                    uint32_t* answerLength) {
  answer->assign(kExtensionAnswerSize, 0);
  *answerLength = 0;
  const HRESULT hr = QueryCommand(CurrentInterfaceId().c_str(), service, cid, length, payload, answerLength,
                                  answer->data(), timeout);
  // The second test also catches the positive kMbnNotSupported, which FAILED() lets through.
  if (FAILED(hr) || hr != S_OK) {
    VyxLog("%s: QueryCommand FAILED, 0x%X\n", name, static_cast<unsigned>(hr));
    return hr;
  }
  VyxLog(okLine, name);
  // Checked here so that callers can use the bytes up to *answerLength after S_OK. A bad length
  // turns a command that worked into E_OUTOFMEMORY.
  if (*answerLength < 1 || *answerLength > kMaxExtensionAnswer) {
    VyxLog("%s: QueryCommand ulResponseLength is INVILED: %lu\n", name, static_cast<unsigned long>(*answerLength));
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT PortSwitchSet(const char* name, const char* entry, const wchar_t* service, std::uint32_t portNum,
                      std::uint32_t portStatus) {
  ClientGuard client(MbnClientLock());
  // entry is a format for the name, port and status in that order; the two services differ in how
  // they print the port.
  VyxLog(entry, name, portNum, static_cast<int>(portStatus));
  BYTE payload[8];
  // Port in bytes 0 to 3, status in 4 to 7: port 2 with status 1 is sent as 02 00 00 00 01 00 00
  // 00.
  WriteU32(payload, portNum);
  WriteU32(payload + 4, portStatus);
  const HRESULT hr = SetMember(name, service, 1, payload, sizeof payload, 3000, true);
  VyxLog("%s --\n", name);
  return hr;
}

HRESULT PortSwitchQuery(const char* name, const wchar_t* service, std::uint32_t portNum, std::uint32_t portStatus) {
  ClientGuard client(MbnClientLock());
  VyxLog("%s ++: portNum: %x, portStatus: %d\n", name, portNum, static_cast<int>(portStatus));
  BYTE payload[8];
  WriteU32(payload, portNum);
  WriteU32(payload + 4, portStatus);
  std::vector<BYTE> answer;
  uint32_t length = 0;
  HRESULT hr = QueryMember(name, service, 1, payload, sizeof payload, 10000, "%s: QueryCommand OK\n", &answer, &length);
  if (hr == S_OK) {
    // Both fields need 8 bytes. A shorter answer changes only the log line, and S_OK is still
    // returned.
    if (length >= 8)
      VyxLog("%s: QueryCommand Response: port: %d, status: %d \n", name, static_cast<int>(ReadU32(answer.data())),
             static_cast<int>(ReadU32(answer.data() + 4)));
    else
      VyxLog("%s: QueryCommand ulResponseLength is INVILED: %lu\n", name, static_cast<unsigned long>(length));
  }
  VyxLog("%s --\n", name);
  return hr;
}

HRESULT RebootWrapper(const char* name, std::uint32_t mode, std::uint32_t timeout) {
  // Held from the connect check to the end of the command, so no other thread can disconnect in
  // between.
  ClientGuard client(MbnClientLock());
  VyxLog("%s ++\n", name);
  if (HRESULT hr = ConnectFirst(name); FAILED(hr)) return hr;
  const HRESULT hr = ARVEN_FWUSVC_MBIM_Extension(mode, timeout);
  if (hr == S_OK)
    VyxLog("%s: ARVEN_FWUSVC_MBIM_Extension send OK\n", name);
  else
    VyxLog("%s: ARVEN_FWUSVC_MBIM_Extension send FAILED: 0x%X\n", name, static_cast<unsigned>(hr));
  VyxLog("%s --\n", name);
  return hr;
}

}  // namespace

HRESULT ARVEN_ATTUNNEL_MBIM_Extension(const wchar_t* command, wchar_t* answer) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "ARVEN_ATTUNNEL_MBIM_Extension";
  VyxLog("%s ++\n", kName);
  if (!command) return E_ABORT;
  // The buffer takes what the conversion needs (a character can take up to
  // four bytes), not a fixed two per character.
  const int needed = WideCharToMultiByte(CP_ACP, 0, command, -1, nullptr, 0, nullptr, nullptr);
  // With -1 as the length the count includes the closing zero, so "AT" needs 3 bytes and even an
  // empty command needs 1.
  if (needed <= 0) return E_ABORT;
  std::vector<char> text(static_cast<std::size_t>(needed) + 2, 0);
  if (WideCharToMultiByte(CP_ACP, 0, command, -1, text.data(), needed, nullptr, nullptr) <= 0) return E_ABORT;

  BYTE payload[kAtTunnelPayloadSize] = {};
  const std::size_t textLength = std::strlen(text.data());
  // Copies the closing zero too when it fits; longer text is cut at kAtTunnelTextSize. The payload
  // goes out at full size, its rest zero.
  std::memcpy(payload, text.data(), std::min(textLength + 1, kAtTunnelTextSize));

  std::vector<BYTE> reply(kExtensionAnswerSize, 0);
  uint32_t replyLength = 0;
  HRESULT hr = SetCommand(CurrentInterfaceId().c_str(), kAtTunnelServiceId, 1, kAtTunnelPayloadSize, payload,
                          &replyLength, reply.data(), 3000);
  // SetCommand reports a missing context, service or session as the plain,
  // positive code 50: only S_OK carries an answer.
  if (hr == S_OK) {
    if (replyLength == 0 || replyLength > kMaxExtensionAnswer) {
      VyxLog("%s: SetCommand ulResponseLength is INVILED: %lu\n", kName, static_cast<unsigned long>(replyLength));
      hr = E_OUTOFMEMORY;
    } else if (answer) {
      char textBuffer[kExtensionAnswerSize] = {};
      std::memcpy(textBuffer, reply.data(), replyLength);
      const std::size_t end = strnlen(textBuffer, replyLength);
      // Given an explicit length, the conversion writes no closing zero, so one place is kept for
      // it. answer must hold kExtensionAnswerSize wide characters; a failed or empty conversion
      // leaves an empty string.
      const int n = MultiByteToWideChar(CP_ACP, 0, textBuffer, static_cast<int>(end), answer,
                                        static_cast<int>(kExtensionAnswerSize - 1));
      answer[n > 0 ? n : 0] = 0;
    }
  }
  VyxLog("%s --\n", kName);
  return hr;
}

HRESULT SendAtOverMBIM(const wchar_t* command, BYTE* output) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "SendAtOverMBIM";
  std::vector<wchar_t> local(kExtensionAnswerSize, 0);
  // Stays as the answer when the command fails, so output then reads ERROR. A failed connect
  // returns earlier and leaves output untouched.
  std::wcscpy(local.data(), L"ERROR");
  ClearMbimResponseLog();
  if (HRESULT hr = ConnectFirst(kName); FAILED(hr)) return hr;
  const HRESULT hr = ARVEN_ATTUNNEL_MBIM_Extension(command, local.data());
  // The size counts bytes, and the bytes are wide-character text, not the ANSI reply; output needs
  // kExtensionAnswerSize bytes.
  if (output) std::memcpy(output, local.data(), kExtensionAnswerSize);
  return hr;
}

HRESULT ARVEN_TRCSVC_MBIM_Extension(std::uint32_t portNum, std::uint32_t portStatus) {
  return PortSwitchSet("ARVEN_TRCSVC_MBIM_Extension", "%s ++: portNum: %x, portStatus: %d\n", kTracePortServiceId,
                       portNum, portStatus);
}

HRESULT ARVEN_TRCSVC_MBIM_Query(std::uint32_t portNum, std::uint32_t portStatus) {
  return PortSwitchQuery("ARVEN_TRCSVC_MBIM_Query", kTracePortServiceId, portNum, portStatus);
}

HRESULT ARVEN_USB_PROFILE_MBIM_Extension(std::uint32_t portNum, std::uint32_t portStatus) {
  return PortSwitchSet("ARVEN_USB_PROFILE_MBIM_Extension", "%s ++: portNum: %d, portStatus: %d\n",
                       kUsbProfileServiceId, portNum, portStatus);
}

HRESULT ARVEN_USB_PROFILE_MBIM_Query(std::uint32_t portNum, std::uint32_t portStatus) {
  return PortSwitchQuery("ARVEN_USB_PROFILE_MBIM_Query", kUsbProfileServiceId, portNum, portStatus);
}

HRESULT ARVEN_FWUSVC_MBIM_Extension(std::uint32_t BootMode, std::uint32_t Timeout) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "ARVEN_FWUSVC_MBIM_Extension";
  VyxLog("%s ++\n", kName);
  VyxLog("%s: BootMode: %d Timeout: %d \n", kName, static_cast<int>(BootMode), static_cast<int>(Timeout));
  BYTE payload[8];
  WriteU32(payload, BootMode);
  // Timeout is data for the modem; the wait for its answer is always 30000 ms.
  WriteU32(payload + 4, Timeout);
  return SetMember(kName, kFirmwareUpdateServiceId, 1, payload, sizeof payload, 30000, false);
}

HRESULT ARVEN_SET_ARVC_TOOLS_DUAL_IPC(DipcConfig config) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "ARVEN_SET_ARVC_TOOLS_DUAL_IPC";
  VyxLog("%s ++\n", kName);
  // Tested before the copy, because count decides how many items are read from config.
  if (config.count > 6) {
    VyxLog("%s: count %u is more than 6 items\n", kName, config.count);
    return E_INVALIDARG;
  }
  std::vector<BYTE> payload(kExtensionAnswerSize, 0);
  WriteU32(payload.data(), config.count);
  // Items are copied raw, so DipcItem must keep its field order and its size of 32 bytes, which
  // the length below relies on: two items make 4 + 32 * 2 = 68.
  std::memcpy(payload.data() + 4, config.items, sizeof(DipcItem) * config.count);
  return SetMember(kName, kToolsServiceId, 2, payload.data(), 4 + 32 * config.count, 3000, false);
}

HRESULT QUERY_ARVEN_MBIM_CID_SYSTEM_TIME() {
  ClientGuard client(MbnClientLock());
  static const char* kName = "QUERY_ARVEN_MBIM_CID_SYSTEM_TIME";
  VyxLog("%s ++\n", kName);
  std::vector<BYTE> answer;
  uint32_t length = 0;
  const HRESULT hr = QueryMember(kName, kToolsServiceId, 1, nullptr, 0, 3000, "%s:QueryCommand OK\n", &answer, &length);
  if (hr == S_OK) {
    std::uint32_t v[6] = {};
    // Reads whole fields only: with 10 bytes, 4 and 8 fit but 12 does not, so v[0] and v[1] are
    // read and the rest stay 0.
    for (std::size_t i = 0; i < 6 && 4 * (i + 1) <= length; ++i) v[i] = ReadU32(answer.data() + 4 * i);
    VyxLog("%s: QueryCommand system time: %d.%d.%d %d:%d:%d\n", kName, static_cast<int>(v[0]), static_cast<int>(v[1]),
           static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]));
  }
  VyxLog("%s --\n", kName);
  return hr;
}

HRESULT SET_ARVEN_MBIM_CID_SYSTEM_TIME(ModemSystemTime time) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "SET_ARVEN_MBIM_CID_SYSTEM_TIME";
  VyxLog("%s ++\n", kName);
  VyxLog("%s: SyncTime: %d.%d.%d %d:%d:%d\n", kName, static_cast<int>(time.year), static_cast<int>(time.month),
         static_cast<int>(time.day), static_cast<int>(time.hour), static_cast<int>(time.minute),
         static_cast<int>(time.second));
  BYTE payload[24];
  const std::uint32_t fields[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
  // The order in fields is the order in the payload: second, at index 5, starts at byte 20, and 30
  // becomes 1E 00 00 00.
  for (int i = 0; i < 6; ++i) WriteU32(payload + 4 * i, fields[i]);
  const HRESULT hr = SetMember(kName, kToolsServiceId, 1, payload, sizeof payload, 3000, false);
  VyxLog("%s --\n", kName);
  return hr;
}

HRESULT QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(std::uint32_t TraceSetCmd, BYTE* output) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL";
  VyxLog("%s ++\n", kName);
  VyxLog("%s TraceSetCmd: %d\n", kName, static_cast<int>(TraceSetCmd));
  BYTE payload[4];
  WriteU32(payload, TraceSetCmd);
  std::vector<BYTE> answer;
  uint32_t length = 0;
  const HRESULT hr = QueryMember(kName, kToolsServiceId, 8, payload, sizeof payload, 3000, "%s: QueryCommand OK\n",
                                 &answer, &length);
  // Up to kMaxExtensionAnswer bytes are copied, so output must have room for them; on failure it
  // is left alone.
  if (hr == S_OK && output) std::memcpy(output, answer.data(), length);
  VyxLog("%s --\n", kName);
  return hr;
}

HRESULT SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(TraceLevelRecord record) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL";
  VyxLog("%s ++\n", kName);
  VyxLog("%s TraceSetCmd: %d, TraceValue: %d\n", kName, static_cast<int>(record.TraceSetCmd),
         static_cast<int>(record.TraceValue));
  BYTE payload[8];
  WriteU32(payload, record.TraceSetCmd);
  WriteU32(payload + 4, record.TraceValue);
  const HRESULT hr = SetMember(kName, kToolsServiceId, 8, payload, sizeof payload, 3000, false);
  VyxLog("%s --\n", kName);
  return hr;
}

// The three reboot calls differ in the mode they send: 1 here, then 0 and 3. Normal mode passes 0
// as its timeout.
HRESULT MbimRebootModemDownloadMode(std::uint32_t timeout) {
  return RebootWrapper("MbimRebootModemDownloadMode", 1, timeout);
}
HRESULT MbimRebootModemNormalMode() { return RebootWrapper("MbimRebootModemNormalMode", 0, 0); }
HRESULT MbimRebootModemSetTimeout(std::uint32_t timeout) {
  return RebootWrapper("MbimRebootModemSetTimeout", 3, timeout);
}

int SetDualIPC(DipcConfig config) {
  ClientGuard client(MbnClientLock());
  static const char* kName = "SetDualIPC";
  VyxLog("%s ++\n", kName);
  if (FAILED(ConnectFirst(kName))) return 0;
  // Turns the HRESULT into 1 or 0; anything but S_OK, a positive code included, gives 0.
  if (ARVEN_SET_ARVC_TOOLS_DUAL_IPC(config) == S_OK) return 1;
  VyxLog("%s --\n", kName);
  return 0;
}
