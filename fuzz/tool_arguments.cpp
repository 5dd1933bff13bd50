// The tools' command lines: a Windows command line splits as the system
// splits it, and the arguments a program builds split back to themselves;
// the tools' own word split, and the logman, ping and 7-Zip argument
// readers take any words (a refused line carries its message and nothing
// half-read).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "common/tool_words.h"
#include "logman/logman_command.h"
#include "ping/ping_options.h"
#include "sevenzip/sevenzip_arguments.h"
#include "win32/cmdline.h"
#include "win32/host.h"

namespace {

std::wstring Widen(std::string_view bytes) {
  std::wstring out;
  for (const char c : bytes)
    if (c != '\0') out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// The wildcard expansion of the 7-Zip wrapper looks at the host root: an
// empty one of this process.
void UseEmptyHostRoot() {
  static const bool done = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvessa-fuzz-tools-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "C");
    ::setenv(win32::host::kRootVariable, root.c_str(), 1);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UseEmptyHostRoot();
  FuzzInput in(data, size);
  const std::string_view line = in.Rest();

  // The system's split, and back: each argument quoted as needed.
  const std::vector<std::wstring> split = win32::SplitCommandLine(Widen(line));
  std::vector<std::wstring> args = {L"program"};
  for (const auto& a : split) args.push_back(a);
  const std::vector<std::wstring> again = win32::SplitCommandLine(win32::BuildCommandLine(args));
  FUZZ_CHECK(again == args);
  // Each word as it is, NULs aside, also splits back.
  std::vector<std::wstring> raw = {L"program"};
  {
    FuzzInput words(data, size);
    while (!words.empty()) raw.push_back(Widen(words.Until(' ')));
  }
  FUZZ_CHECK(win32::SplitCommandLine(win32::BuildCommandLine(raw)) == raw);

  const std::vector<std::string> words = tools::SplitToolWords(line);
  std::size_t total = 0;
  for (const auto& w : words) total += w.size();
  FUZZ_CHECK(total <= line.size());

  const logman::Command command = logman::ParseCommand(words);
  (void)command;
  const ping_tool::PingOptions ping = ping_tool::ParsePingOptions(words);
  if (ping.error.empty()) FUZZ_CHECK(!ping.target.empty());
  const std::vector<std::string> sevenZip = sevenzip::SevenZipArguments(words);
  (void)sevenZip;
  return 0;
}
