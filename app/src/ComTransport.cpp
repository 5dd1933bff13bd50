// The COM transport's send operations: a command, a command followed by a
// prompt wait, and a file sent after the prompt.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "WorkerWait.h"
#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "win32/host.h"

namespace {

constexpr std::size_t kFilePiece = 1024;
// A prompt wait looks at the stop flag at least this often.
constexpr DWORD kPromptPollWait = 20;

bool ChunkHolds(const char* bytes, int count, std::string_view prompt) {
  if (!bytes || count <= 0) return false;
  return std::string_view(bytes, static_cast<std::size_t>(count)).find(prompt) != std::string_view::npos;
}

}  // namespace

bool ComThread_Process::WriteCommand(CSerialPort& port, const CStringW& command) {
  if (!port.IsOpen()) return false;
  const CStringA bytes = CTextTools::GetInstance()->WideToAnsi(command);
  port.WriteToPort(bytes.GetString(), bytes.GetLength());
  return true;
}

int ComThread_Process::WriteAndWaitPrompt(CSerialPort& port, const CStringW& command, const char* prompt) {
  const CStringA bytes = CTextTools::GetInstance()->WideToAnsi(command);
  port.WriteToPort(bytes.GetString(), bytes.GetLength());
  if (!prompt) return 1;

  using namespace worker_wait;
  TickSpan span;
  for (;;) {
    // A stop request ends the wait: the worker must be able to finish.
    if (StopRequested(kComAtWorker)) return -1;
    MSG msg;
    const bool took = TakeMessage(msg);
    if (took) {
      if (msg.message == UM_SERIAL_RXSTR) {
        const auto* info = reinterpret_cast<const SerialRxInfo*>(msg.lParam);
        const bool found = ChunkHolds(reinterpret_cast<const char*>(msg.wParam), info ? info->byteCount : 0, prompt);
        ReleaseSerialRx(msg.wParam, msg.lParam);
        if (found) return 1;
      } else if (msg.message == UM_SERIAL_ERROR) {
        port.ClosePort();
        return -1;
      } else {
        Discard(msg);
      }
    }
    if (span.Elapsed() > kPromptTimeout) return -1;
    if (!took) WaitForInput(nullptr, AtMost(kPromptPollWait, span.Left(kPromptTimeout + 1)));
  }
}

int ComThread_Process::SendFile(const CStringW& filePath) {
  if (!atPort_.IsOpen()) return -1;
  std::FILE* f = std::fopen(win32::host::ToNative(std::wstring_view(filePath.str())).c_str(), "rb");
  if (!f) return -1;
  char piece[kFilePiece];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, f);
    if (n == 0) break;
    atPort_.WriteToPort(piece, static_cast<int>(n));
    CStringA text;
    text.Format("COM Send File, Size=[%d]", static_cast<int>(n));
    CAppLog::GetInstance()->WriteA(3, text.GetString());
    if (n < sizeof piece) break;
  }
  std::fclose(f);
  return 1;
}
