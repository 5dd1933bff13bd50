/*
 * Serves the request to clear old trace folders: the request flag is reset, a root folder is
 * chosen, and the sweep deletes the entries directly under it whose names have the time-stamp
 * form. While logging runs or tracing is stopping, the root comes from GetStoreBase() and the
 * folder in use is spared. Otherwise the root is cut out of the configured StorePath, once that
 * has passed a path check. A sweep that reaches its end without sparing a folder sets StorePath
 * back to the root.
 */
#include "service/LogFolderCleanUp.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "logs/HostLogging.h"
#include "logs/StoreFolders.h"
#include "service/ConfigFile.h"
#include "service/RequestChannel.h"
#include "service/SafePath.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

bool LoggingOrStopping() { return g_settings.isServiceLogging == 1 || g_bTraceStopping; }

bool Stopping() { return g_hServiceStopEvent && WaitForSingleObject(g_hServiceStopEvent, 0) == WAIT_OBJECT_0; }

}  // namespace

bool IsStoreFolderName(const std::wstring& name) {
  // "%F_%H_%M_%S": 2024-05-01_08_00_00
  static constexpr wchar_t kForm[] = L"dddd-dd-dd_dd_dd_dd";
  // Keeps the index below within kForm, which has 19 characters.
  if (name.size() != 19) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only the form counts, not the ranges: "9999-99-99_99_99_99" passes too, while a space in
    // place of the first underscore fails at index 10.
    if (kForm[i] == L'd' ? !(name[i] >= L'0' && name[i] <= L'9') : name[i] != kForm[i]) return false;
  }
  return true;
}

void CleanLogFolder() {
  constexpr const char* kName = "CleanLogFolder";
  VyxLog("%s: Clean button triggered...\n", kName);
  // Reset in the file and in memory before the work, so one request gives one sweep even when a
  // check below returns early.
  WriteConfigValue(L"Modembroadbandlog", L"CleanFolder", L"0");
  g_settings.CleanFolder = 0;
  if (LoggingOrStopping()) {
    TraverseDirDelNotUse(GetStoreBase());
    return;
  }
  const std::wstring store = g_settings.Text(&SettingsTexts::StorePath);
  std::string why;
  if (!IsSafeConfigPath(store, 0, &why)) {
    VyxLog("%s: StorePath not cleaned (%s): %ls\n", kName, why.c_str(), store.c_str());
    return;
  }
  // 12 is the length of "trace_folder". For example, D:\logs\trace_folder\2024-05-01_08_00_00
  // gives the root D:\logs\trace_folder\, and a path without that name cleans nothing.
  const auto at = store.size() < 12 ? std::wstring::npos : store.find(L"trace_folder");
  if (at == std::wstring::npos) return;
  TraverseDirDelNotUse(store.substr(0, at) + L"trace_folder\\");
}

void TraverseDirDelNotUse(const std::wstring& folder) {
  constexpr const char* kName = "TraverseDirDelNotUse";
  VyxLog("%s ++\n", kName);
  VyxLog("%s: Clean Dir: %ls\n", kName, folder.c_str());
  const fs::path native = win32::host::ToNative(folder);
  std::error_code ec;
  std::vector<fs::path> entries;
  // symlink_status does not follow links, so a root that is itself a link is refused like a
  // missing one.
  if (fs::symlink_status(native, ec).type() == fs::file_type::directory) {
    // The names are gathered before the first removal, so deleting cannot disturb the iteration.
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  } else {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    VyxLog("%s --, not found files\n", kName);
    return;
  }
  std::sort(entries.begin(), entries.end());
  bool kept = false;
  for (const fs::path& entry : entries) {
    if (Stopping()) {
      VyxLog("%s: the service stops, clean-up ended\n", kName);
      VyxLog("%s --\n", kName);
      return;
    }
    const std::wstring name = win32::Utf8ToWide(entry.filename().string());
    if (!IsStoreFolderName(name)) continue;
    const fs::file_type type = fs::symlink_status(entry, ec).type();
    if (type != fs::file_type::directory && type != fs::file_type::symlink) continue;
    // The name in use is copied afresh, under its lock, for every entry.
    if (LoggingOrStopping() && name == GetStoreFolderName()) {
      kept = true;
      continue;
    }
    fs::remove_all(entry, ec);  // a link goes as a link; nothing below is followed
  }
  // With no folder in use left, StorePath may name one just deleted, so it goes back to the root.
  if (!kept) {
    VyxLog("%s: reset StorePath: %ls\n", kName, folder.c_str());
    WriteConfigValue(L"Modembroadbandlog", L"StorePath", folder.c_str());
  }
  VyxLog("%s --\n", kName);
}
