/*
 * Carries out a client's AT command. HandleSendAtCommandThread takes the command from the settings
 * and chooses the route by AtPortNum: 0 means the MBIM connection, another value the AT debug
 * serial port. On the serial route AtAnswer gathers bytes until a final result line, and the reply
 * or a failure text goes to the response log. The request keys are reset at the end, which tells
 * the client that it may send the next command, unless a stop cut the serial route short.
 */
#include "service/AtCommandRequests.h"

#include <cstdio>
#include <vector>

#include "service/ConfigFile.h"
#include "service/DeviceTable.h"
#include "service/ExtensionCommands.h"
#include "service/MbimResponseLog.h"
#include "service/MbnClient.h"
#include "service/PortConfigRequests.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/text.h"

// Tested before each read, so setting it ends a running serial exchange without stopping the
// service.
std::atomic<bool> g_bStopAtExchange{false};

namespace {

constexpr int kNetAdapterRow = 1;
constexpr int kAtDebugRow = 2;
constexpr std::size_t kMaxCommandChars = 512;
constexpr DWORD kMostReadAtOnce = 4096;
constexpr int kIdlePolls = 300;
constexpr DWORD kPollMs = 10;

bool StopRequested() {
  return g_bStopAtExchange ||
         (g_hServiceStopEvent && WaitForSingleObject(g_hServiceStopEvent, 0) == WAIT_OBJECT_0);
}

bool IsFinalLine(std::string_view line) {
  // These two must match the whole line. An error prefix counts only with something after it:
  // "+CME ERROR: 10" is final, "+CME ERROR: " alone is not.
  if (line == "OK" || line == "ERROR") return true;
  for (std::string_view prefix : {"+CME ERROR: ", "+CMS ERROR: "})
    if (line.size() > prefix.size() && line.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// log.txt replaced by `text`, each LF written as CR LF.
bool WriteAnswerFile(const std::string& text) {
  std::FILE* f = OpenMbimResponseLog("wb");
  if (!f) return false;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The close comes first in the expression so that it also happens after a short write. Its
  // result counts because buffered data may fail to reach the disk only at this point.
  return std::fclose(f) == 0 && ok;
}

// 921,600 baud 8N1, DTR and RTS on, XON/XOFF on output; a read returns at
// once with what waits, or with the first bytes that arrive within one poll;
// a write may take a second; both queues emptied.
bool ConfigurePort(HANDLE port, const char* name, std::string* answer) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first, so that the fields not set below keep the driver's values.
  if (!GetCommState(port, &dcb)) {
    VyxLog("%s: GetCommState failed with error %d.\n", name, static_cast<int>(GetLastError()));
    *answer = "Tool: GetCommState FAILED";
    return false;
  }
  dcb.BaudRate = 921600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = 1;
  if (!SetCommState(port, &dcb)) {
    VyxLog("%s: SetCommState failed with error %d.\n", name, static_cast<int>(GetLastError()));
    *answer = "Tool: SetCommState FAILED";
    return false;
  }
  COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, kPollMs, 0, 1000};
  SetCommTimeouts(port, &timeouts);
  // Bytes left from an earlier exchange could otherwise be taken for the reply to this command.
  PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  return true;
}

// The command first, the confirmation last: a client that sees "0" may
// write its next command at once, and no later reset may wipe it.
void ResetRequestKeys() {
  WriteConfigValue(L"Sendatcommand", L"AtCommand", L"");
  g_settings.SetText(&SettingsTexts::AtCommand, std::wstring());
  WriteConfigValue(L"Sendatcommand", L"AtCommandConfirmed", L"0");
  g_settings.AtCommandConfirmed = 0;
}

}  // namespace

// Looks for the end of the reply at each CR. For the bytes CR LF O K CR LF, the first CR closes an
// empty line, the LF moves the line start to 2, and the next CR finds "OK": the text stays CR LF
// OK, and whatever follows is ignored.
bool AtAnswer::Add(char c) {
  if (complete_) return true;
  if (c == '\r') {
    // The view points into text_, so it must not be used after the append below, which may move
    // the buffer.
    std::string_view line(text_);
    line.remove_prefix(lineStart_);
    while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    if (IsFinalLine(line)) return complete_ = true;  // the CR stays out
  }
  text_ += c;
  if (c == '\r' || c == '\n') lineStart_ = text_.size();
  return false;
}

std::string AtCommandBytes(std::wstring_view command) {
  std::string out;
  // At most 512 characters are kept, and one outside ASCII becomes '?'. With the closing CR the
  // result has at most 513 bytes; "AT" gives 3.
  for (wchar_t c : command.substr(0, std::min(command.size(), kMaxCommandChars)))
    out += (c >= 0 && c < 0x80) ? static_cast<char>(c) : '?';
  out += '\r';
  return out;
}

void WriteErrorToLogTxt(const wchar_t* message) {
  VyxLog("%s\n", "WriteErrorToLogTxt");
  std::string text = win32::WideToUtf8(message ? message : L"");
  text += " \r\n";
  if (std::FILE* f = OpenMbimResponseLog("wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // The client has half a second to read the message before the log is emptied; the caller is held
  // up for that time.
  Sleep(500);
  ClearMbimResponseLog();
}

// Returns 0 when a final line arrived, even if that line is an error from the device, and 2 for a
// missing port, a failure, a time-out or a stop.
int SendAtOverUsbDbg(const char* command, int length) {
  constexpr const char* kName = "SendAtOverUsbDbg";
  VyxLog("%s: sending: %s\n", kName, command);
  if (g_monitoredDevices[kAtDebugRow].DeviceState != 1) {
    WriteErrorToLogTxt(L"Command send FAIL: AT debug port is not available.");
    VyxLog("%s: Command send FAIL: AT debug port is not available\n", kName);
    return 2;
  }
  const std::wstring path = CopyRowTexts(kAtDebugRow).InterfaceId;
  std::string answer;
  bool failed = true;
  // A share mode of 0 asks for sole use of the port, so the open fails while another program holds
  // it.
  HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    VyxLog("%s: CreateFile failed with error %d.\n", kName, static_cast<int>(GetLastError()));
    answer = "Tool: Open Comport FAILED";
  } else {
    DWORD written = 0;
    // This branch has nothing to do, as ConfigurePort has already put its failure text in answer.
    if (!ConfigurePort(port, kName, &answer)) {
    } else if (!WriteFile(port, command, static_cast<DWORD>(length), &written, nullptr) ||
               written != static_cast<DWORD>(length)) {
      PurgeComm(port, PURGE_RXCLEAR);
      VyxLog("%s: WriteFile failed with error %d.\n", kName, static_cast<int>(GetLastError()));
      answer = "Tool: send command FAILED";
    } else {
      AtAnswer reply;
      // Counts the polls that brought nothing, added up over the whole exchange: 300 of about 10
      // ms each give up after some 3 seconds of silence.
      int idle = 0;
      std::vector<char> buf(kMostReadAtOnce);
      while (!reply.complete()) {
        if (StopRequested()) {
          // A stop leaves at once, without writing an answer file or trying the MBIM connection.
          CloseHandle(port);
          VyxLog("%s: stopped\n", kName);
          return 2;
        }
        // Returns what waits, or waits up to one poll for the first byte.
        DWORD got = 0;
        if (!ReadFile(port, buf.data(), kMostReadAtOnce, &got, nullptr)) {
          PurgeComm(port, PURGE_RXCLEAR);
          if (++idle >= kIdlePolls) break;
          // A failed read can return at once, so the sleep supplies the pace that the read
          // time-out gives otherwise.
          Sleep(kPollMs);
          continue;
        }
        if (got == 0) {
          if (++idle >= kIdlePolls) break;
          continue;
        }
        // Stops at the final line; bytes behind it in the same read are dropped.
        for (DWORD i = 0; i < got && !reply.Add(buf[i]); ++i) {
        }
      }
      if (reply.complete()) {
        answer = reply.text();
        failed = false;
        VyxLog("%s ->response: %s\n", command, answer.c_str());
      } else {
        answer = "Tool: read response TIMEOUT";
        VyxLog("%s ->response: TIMEOUT\n", command);
      }
    }
  }
  // Failure texts take this path too, so the client finds an answer whether or not the command
  // went through.
  if (!WriteAnswerFile(answer)) {
    VyxLog("%s: Open response file failed with error %d.\n", kName, static_cast<int>(GetLastError()));
    if (port != INVALID_HANDLE_VALUE) {
      PurgeComm(port, PURGE_RXCLEAR);
      CloseHandle(port);
    }
    return 2;
  }
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  PortRequests().ConnectOnce();
  return failed ? 2 : 0;
}

DWORD HandleSendAtCommandThread(LPVOID) {
  constexpr const char* kName = "HandleSendAtCommandThread";
  const std::wstring command = g_settings.Text(&SettingsTexts::AtCommand);
  const std::string bytes = AtCommandBytes(command);
  VyxLog("%s: length: %d, AT command: %s\n", kName, static_cast<int>(bytes.size()), bytes.c_str());
  if (g_settings.AtPortNum == 0) {
    if (g_monitoredDevices[kNetAdapterRow].DeviceState != 1) {
      WriteErrorToLogTxt(L"Command send FAIL: MBIM device is not available.");
      VyxLog("%s: Command send FAIL: MBIM device is not available.\n", kName);
    } else if (PortRequests().ConnectOnce() == 1) {
      std::vector<BYTE> answer(kExtensionAnswerSize * sizeof(wchar_t));
      // This route sends the wide text as it was set, so the 512-character limit and the '?'
      // replacement of AtCommandBytes do not apply.
      PortRequests().SendAtOverMbim((command + L"\r").c_str(), answer.data());
    } else {
      WriteErrorToLogTxt(L"Command send FAIL: MBIM interface is not available.");
      VyxLog("%s: Command send FAIL: MBIM interface is not available.\n", kName);
    }
  } else {
    if (SendAtOverUsbDbg(bytes.c_str(), static_cast<int>(bytes.size())) != 0)
      VyxLog("%s: Send AT over USB FAILED\n", kName);
    if (StopRequested()) return 1;  // the thread resets the keys itself
  }
  ResetRequestKeys();
  return 1;
}
