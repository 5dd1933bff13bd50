// wevtutil stand-in: "wevtutil epl CHANNEL FILE [-ow|/ow[:true]]" exports
// the system, Application or Microsoft-Windows-WWAN-SVC-Events/Operational
// log (letter case ignored) as an .evtx-shaped file of a few hundred events.
// An unknown channel, or an existing file without -ow, fails as the tool does.
#include <string>
#include <system_error>
#include <vector>

#include "common/file_matches.h"
#include "common/tool_output.h"
#include "common/tool_words.h"
#include "wevtutil/event_log_file.h"

namespace {

std::string ChannelName(const std::string& asked) {
  for (const char* known : {"System", "Application", "Microsoft-Windows-WWAN-SVC-Events/Operational"})
    if (tools::SameText(asked, known)) return known;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> words;
  bool overwrite = false;
  for (const auto& a : args) {
    const std::string lower = tools::Lower(a);
    if (lower == "-ow" || lower == "/ow" || lower == "/ow:true" || lower == "-ow:true") {
      overwrite = true;
    } else if (lower == "/ow:false" || lower == "-ow:false") {
      overwrite = false;
    } else {
      words.push_back(a);
    }
  }
  if (words.size() != 3 || (!tools::SameText(words[0], "epl") && !tools::SameText(words[0], "export-log"))) {
    tools::ErrorLine("The parameter is incorrect.");
    return 87;
  }
  const std::string channel = ChannelName(words[1]);
  if (channel.empty()) {
    tools::ErrorLine("Failed to export log " + words[1] + ". The specified channel could not be found.");
    return 2;
  }
  const auto file = tools::Native(words[2]);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)) && !overwrite) {
    tools::ErrorLine("Failed to export log " + words[1] + ". The file exists.");
    return 80;
  }
  if (tools::IsLink(file)) std::filesystem::remove(file, ec);
  if (!wevtutil::WriteEventLog(file, channel, 300)) {
    tools::ErrorLine("Failed to export log " + words[1] + ". The system cannot find the path specified.");
    return 3;
  }
  return 0;
}
