// The COM transport's send operations: a command, a command followed by a
// prompt wait, and a file sent after the prompt.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "InputGathering.h"
#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "win32/host.h"

namespace {

constexpr std::size_t kFilePiece = 1024;
// A prompt wait looks at the stop flag at least this often.
constexpr DWORD kPromptPollWait = 20;

}  // namespace

bool ComThread_Process::WriteCommand(CSerialPort& port, const CStringW& command) {
  if (!port.IsOpen()) return false;
  const CStringA bytes = CTextTools::GetInstance()->WideToAnsi(command);
  return port.WriteToPort(bytes.GetString(), bytes.GetLength()) != FALSE;
}

int ComThread_Process::WriteAndWaitPrompt(CSerialPort& port, const CStringW& command, const char* prompt) {
  const CStringA bytes = CTextTools::GetInstance()->WideToAnsi(command);
  if (!port.WriteToPort(bytes.GetString(), bytes.GetLength())) return -1;
  if (!prompt) return 1;

  // The whole prompt must lie inside one chunk; what comes is not kept.
  class PromptWait : public InputGathering {
   public:
    explicit PromptWait(std::string_view prompt) : prompt_(prompt) {}

   protected:
    bool TakeChunk(std::string_view bytes) override { return bytes.find(prompt_) != std::string_view::npos; }
    DWORD PassWait() const override { return kPromptPollWait; }

   private:
    std::string_view prompt_;
  } wait(prompt);
  // A stop request ends the wait: the worker must be able to finish.
  switch (wait.Run(kPromptTimeout, [this] { return StopRequested(kComAtWorker); })) {
    case InputGathering::End::kComplete:
      return 1;
    case InputGathering::End::kPortError:
      port.ClosePort();
      return -1;
    default:
      return -1;
  }
}

int ComThread_Process::SendFile(const CStringW& filePath) {
  if (!atPort_.IsOpen()) return -1;
  std::FILE* f = std::fopen(win32::host::ToNative(std::wstring_view(filePath.str())).c_str(), "rb");
  if (!f) return -1;
  // Piece by piece: the port holds a bounded amount, and a stop request or a
  // port that takes no more ends the send.
  char piece[kFilePiece];
  int result = 1;
  for (;;) {
    if (StopRequested(kComAtWorker)) {
      CAppLog::GetInstance()->WriteA(3, "COM Send File stopped");
      result = -1;
      break;
    }
    const std::size_t n = std::fread(piece, 1, sizeof piece, f);
    if (n == 0) break;
    if (!atPort_.WriteToPort(piece, static_cast<int>(n))) {
      CAppLog::GetInstance()->WriteA(1, "COM Send File failed: the port took no more");
      result = -1;
      break;
    }
    CStringA text;
    text.Format("COM Send File, Size=[%d]", static_cast<int>(n));
    CAppLog::GetInstance()->WriteA(3, text.GetString());
    if (n < sizeof piece) break;
  }
  std::fclose(f);
  return result;
}
