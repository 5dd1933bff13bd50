// wpr stand-in:
//   wpr -start PROFILE -filemode -recordtempto FOLDER
//     starts a recording kept in the host root; the profile and the folder
//     must exist, and only one recording runs at a time.
//   wpr -stop FILE [description]
//     writes the recording (an ETL-like file); without a recording it fails.
#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_matches.h"
#include "common/tool_output.h"
#include "common/tool_state.h"
#include "common/tool_words.h"
#include "common/trace_records.h"
#include "win32/host_facts.h"

namespace fs = std::filesystem;

namespace {

// The presence of this entry marks a recording as running: Start refuses when it loads, and Stop
// refuses when it does not.
constexpr const char* kState = "recording.state";

// The exit code is 1 for every failure; the cases differ only in the printed text.
int Fail(const std::string& code, const std::string& text) {
  tools::ErrorLine("Error code: " + code);
  tools::ErrorLine(text);
  return 1;
}

int Start(const std::vector<std::string>& a) {
  std::string profile, folder;
  // A value is taken by stepping i past it, so a value that looks like an option is not parsed as
  // one. An option left without its value falls to the last branch and fails.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string o = tools::Lower(a[i]);
    if (o == "-start" && i + 1 < a.size()) profile = a[++i];
    else if (o == "-recordtempto" && i + 1 < a.size()) folder = a[++i];
    else if (o != "-filemode") return Fail("0x80070057", "The parameter is incorrect.");
  }
  std::error_code ec;
  if (profile.empty() || !fs::is_regular_file(tools::Native(profile), ec))
    return Fail("0xc5580612", "The profile " + profile + " could not be found.");
  // The folder is optional, so an empty one skips the check.
  if (!folder.empty() && !fs::is_directory(tools::Native(folder), ec))
    return Fail("0x80070003", "The system cannot find the path specified.");
  tools::ToolFolder state("wpr");
  if (state.Load(kState)) return Fail("0xc5583001", "The profiles are already running.");
  state.Save(kState, {{"profile", profile}, {"start", std::to_string(tools::NowMs())}});
  return 0;
}

int Stop(const std::vector<std::string>& a) {
  if (a.size() < 2) return Fail("0x80070057", "The parameter is incorrect.");
  tools::ToolFolder state("wpr");
  const auto recording = state.Load(kState);
  if (!recording) return Fail("0xc5583000", "There are no trace profiles running.");
  const fs::path file = tools::Native(a[1]);
  // Whole seconds since Start, at least 1: 2900 ms gives 2, and 400 ms gives 1 instead of 0.
  const long long seconds = std::max(1LL, (tools::NowMs() - std::atoll(recording->at("start").c_str())) / 1000);
  const long long rate = win32::host::FactNumber("Tools", "SessionBytesPerSecond", 4096);
  tools::TraceProvider geolocation;
  geolocation.name = "Microsoft-Windows-Geolocation-Service";
  geolocation.guid = tools::GuidFromName(geolocation.name);
  // The recording ends before the file is written, so a failed write does not leave it running.
  state.Remove(kState);
  // The size is clamped to 16 KiB through 512 MiB: 10 seconds at 4096 bytes per second ask for
  // 40960 bytes, while 1 second is raised from 4096 to 16384. A link at the destination is refused
  // before any writing.
  if (tools::IsLink(file) ||
      !tools::WriteTraceFile(file, "WPR_initiated_WprApp_WPR System Collector", {geolocation},
                             static_cast<std::uint64_t>(std::min(512LL * 1024 * 1024, std::max(16 * 1024LL, seconds * rate)))))
    return Fail("0x80070003", "The system cannot find the path specified.");
  tools::Line("");
  tools::Line("The trace was saved to " + a[1] + ".");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && tools::SameText(args[0], "-start")) return Start(args);
  if (!args.empty() && tools::SameText(args[0], "-stop")) return Stop(args);
  return Fail("0x80070057", "The parameter is incorrect.");
}
