// A host root for host-logging tests: the install folder with its config.ini,
// and scripted stand-ins for the command interpreter (C:\Windows\System32\cmd)
// and the install folder's 7z.exe. The interpreter records every command
// line, answers by a rules file, and does rename, rmdir and mkdir for real;
// 7z.exe records its command line, writes the temporary archive and exits
// with the codes a test scripts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logs/LogFiles.h"
#include "service/InstallDir.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "support/host_root.h"
#include "win32/ini.h"
#include "win32/text.h"

namespace logs_test {

namespace fs = std::filesystem;

inline constexpr const char* kCmdScript = R"SH(#!/bin/sh
root="$KT590_HOST_ROOT"
line="$KT590_COMMAND_LINE"
printf '%s\n' "$line" >> "$root/commands.log"
if [ -f "$root/cmd_slow" ]; then
  while IFS='	' read -r pat secs; do
    case "$line" in *"$pat"*) sleep "$secs";; esac
  done < "$root/cmd_slow"
fi
if [ -f "$root/cmd_rules" ]; then
  while IFS='	' read -r pat code; do
    case "$line" in *"$pat"*) exit "$code";; esac
  done < "$root/cmd_rules"
fi
map() { printf '%s' "$1" | sed -e "s|^[A-Za-z]:|$root/C|" -e 's|\\|/|g'; }
[ "$1" = "/c" ] && shift
case "$1" in
  rename) src=$(map "$2"); dir=$(dirname "$src")
          [ -e "$src" ] && [ ! -e "$dir/$3" ] || exit 1
          mv "$src" "$dir/$3" || exit 1 ;;
  rmdir) rm -rf "$(map "$4")" ;;
  mkdir) mkdir -p "$(map "$2")" ;;
esac
exit 0
)SH";

inline constexpr const char* kSevenZipScript = R"SH(#!/bin/sh
root="$KT590_HOST_ROOT"
printf '%s\n' "$KT590_COMMAND_LINE" >> "$root/7z.log"
n=$(cat "$root/7z_runs" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$root/7z_runs"
code=$(sed -n "${n}p" "$root/7z_codes" 2>/dev/null)
[ -z "$code" ] && code=$(tail -n 1 "$root/7z_codes" 2>/dev/null)
[ -z "$code" ] && code=0
archive=$(printf '%s' "$3" | sed -e "s|^[A-Za-z]:|$root/C|" -e 's|\\|/|g')
echo partial >> "$archive"
echo $$ > "$root/7z_pid"
[ -f "$root/7z_sleep" ] && exec sleep "$(cat "$root/7z_sleep")"
exit $code
)SH";

class LogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugLevel = 1;
    std::wcscpy(g_installDir, L"C:\\Palvenor\\");
    fs::create_directories(C("Palvenor/Config"));
    fs::create_directories(C("Palvenor/WPR"));
    if (ScriptedInterpreter()) Script("Windows/System32/cmd", kCmdScript);
    Script("Palvenor/7z.exe", kSevenZipScript);
    std::ofstream(C("Palvenor/Config/config.ini")) << "[Modembroadbandlog]\r\nisServiceLogging=0\r\n";
    SetLogRoot(L"c:\\Telephonylogs");
    g_bStoreFolderCreated = false;
    LogFiles::retryPauseMs = 10;
    LogFiles::rolloverPeriodMs = 50;
  }
  void TearDown() override {
    LogFiles::retryPauseMs = 10000;
    LogFiles::rolloverPeriodMs = 10000;
    g_debugLevel = 2;
  }

  // False: the host root keeps the built command interpreter.
  virtual bool ScriptedInterpreter() const { return true; }

  fs::path C(const std::string& rel) const { return host_.path() / "C" / rel; }
  fs::path Root(const std::string& rel) const { return host_.path() / rel; }

  void Script(const std::string& rel, const std::string& text) {
    fs::create_directories(C(rel).parent_path());
    fs::remove(C(rel));  // a link to a built tool is replaced, never written through
    std::ofstream(C(rel)) << text;
    ::chmod(C(rel).c_str(), 0755);
  }
  void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p, std::ios::binary);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Command lines the interpreter got, without "/c ".
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (auto& l : Lines(Root("commands.log"))) {
      const auto at = l.find("/c ");
      out.push_back(at == std::string::npos ? l : l.substr(at + 3));
    }
    return out;
  }
  std::vector<std::string> CommandsWith(const std::string& part) const {
    std::vector<std::string> out;
    for (auto& c : Commands())
      if (c.find(part) != std::string::npos) out.push_back(c);
    return out;
  }
  // Lines "pattern<TAB>code": a command holding the pattern exits with code.
  void CmdRule(const std::string& pattern, int code) {
    std::ofstream(Root("cmd_rules"), std::ios::app) << pattern << '\t' << code << '\n';
  }
  // Lines "pattern<TAB>seconds": a command holding the pattern takes that long.
  void CmdSlow(const std::string& pattern, double seconds) {
    std::ofstream(Root("cmd_slow"), std::ios::app) << pattern << '\t' << seconds << '\n';
  }
  void SevenZipCodes(const std::string& codes) { std::ofstream(Root("7z_codes")) << codes; }
  std::string ConfigValue(const wchar_t* section, const wchar_t* key) const {
    wchar_t buf[512] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", buf, 512, ConfigIniPath().c_str());
    return win32::WideToUtf8(buf);
  }

  testing_support::ScopedHostRoot host_;
};

// The names the real 7zz lists in an archive ("7zz l -ba"), as it prints
// them; empty when 7zz cannot be run.
inline std::string ListArchive(const fs::path& archive) {
  const fs::path out = archive.parent_path() / "listing.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string path = archive.string();
  char* argv[] = {const_cast<char*>("7zz"), const_cast<char*>("l"), const_cast<char*>("-ba"), path.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, "7zz", &actions, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace logs_test
