/*
 * Creates a time-named folder for a trace run, makes it the log root and copies trace files from
 * the log root to a given folder. CreateTraceStoreFolder records the base and the folder name
 * under g_storeLock, where the getters read them. The log root and the StorePath setting change
 * only after the folder has been made, so a failed run leaves the old ones in place.
 */
#include "logs/StoreFolders.h"

#include <cstdio>
#include <mutex>

#include "logs/CommandRunner.h"
#include "logs/LogPath.h"
#include "service/ConfigFile.h"
#include "service/LinkFreePath.h"
#include "service/RequestChannel.h"
#include "service/SafePath.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/systime.h"

std::atomic<std::uint32_t> g_packageCount{0};

namespace {

constexpr std::size_t kMaxPathChars = 259;

std::mutex g_storeLock;
std::wstring g_storeBase = L"c:\\Telephonylogs\\";
std::wstring g_storeFolderName;

const wchar_t* const kTraceStems[] = {L"\\acpi", L"\\xhci",   L"\\u",          L"\\boot", L"\\ihvril",
                                      L"\\gnss", L"\\driver", L"\\ModemTrace", L"\\net",  L"\\Down",
                                      L"\\w",    L"\\Wwan",   L"\\20"};

}  // namespace

std::wstring GetStoreBase() {
  std::lock_guard<std::mutex> lock(g_storeLock);
  return g_storeBase;
}

std::wstring GetStoreFolderName() {
  std::lock_guard<std::mutex> lock(g_storeLock);
  return g_storeFolderName;
}

// Fixed-width fields make the names sort by time: 5 March 2024, 09:07:02 gives
// 2024-03-05_09_07_02, always 19 characters for a four-digit year.
std::wstring MakeTimeText() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  wchar_t text[80];
  std::swprintf(text, 80, L"%04u-%02u-%02u_%02u_%02u_%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

bool CreateTraceStoreFolder(const wchar_t* base) {
  VyxLog("%s %s\n", "CreateTraceStoreFolder", "++");
  // The folder name is appended directly, so a base passed in must end with a backslash, as the
  // default does.
  const std::wstring storeBase = base ? base : L"c:\\Telephonylogs\\";
  {
    std::lock_guard<std::mutex> lock(g_storeLock);
    g_storeBase = storeBase;
  }
  // No link on the way is followed: the base and the store folder are made
  // by a walk that opens part after part.
  std::string why;
  // A failure here is only logged; making the store folder below decides the result.
  if (!MakeFolderWithoutLinks(storeBase, true, &why))
    VyxLog("%s: Create folder FAILED: %ls (%s)\n", "CreateTraceStoreFolder", storeBase.c_str(), why.c_str());
  const std::wstring timeText = MakeTimeText();
  std::printf("%ls\n", timeText.c_str());
  {
    std::lock_guard<std::mutex> lock(g_storeLock);
    // The name is recorded before the folder exists, so GetStoreFolderName returns it even when
    // creation fails.
    g_storeFolderName = timeText;
  }
  const std::wstring folder = storeBase + timeText;
  bool made = false;
  // The 1 is for the backslash before an entry. The default base has 17 characters and the time
  // text 19, so 36 + 1 leaves 222 for the longest entry.
  if (folder.size() + 1 + kLongestStoreEntry > kMaxPathChars) {
    // The names the run places in it would not fit.
    VyxLog("%s: create %ls FAILED, hr: 0x%X\n", "CreateTraceStoreFolder", folder.c_str(), 206u);
  } else if (MakeFolderWithoutLinks(folder, false, &why)) {
    made = true;
    VyxLog("%s: Trace folder created: %ls\n", "CreateTraceStoreFolder", folder.c_str());
    SetLogRoot(folder);
    WriteConfigValue(L"Modembroadbandlog", L"StorePath", folder.c_str());
  } else {
    VyxLog("%s: create %ls FAILED, hr: 0x%X (%s)\n", "CreateTraceStoreFolder", folder.c_str(),
           static_cast<unsigned>(GetLastError()), why.c_str());
  }
  g_bStoreFolderCreated = made;
  VyxLog("%s %s with status: %s\n", "CreateTraceStoreFolder", "--", made ? "OK" : "FAIL");
  return made;
}

void CopyLogFiles(const std::wstring& folder) {
  VyxLog("%s ++ : %ls\n", "CopyLogFiles", folder.c_str());
  const std::wstring root = GetLogRoot();
  // Both paths are placed in quoted command lines below, so they are checked first; if one is
  // refused, nothing is copied.
  if (!LogPathUsable("CopyLogFiles", {root, folder})) return;
  // Each stem becomes a wildcard, such as root\boot*. Results are not looked at, so a stem without
  // files does not stop the rest, and /y keeps copy from asking before it overwrites.
  for (const wchar_t* stem : kTraceStems)
    RunCommand(L"copy /y \"" + root + stem + L"*\" \"" + folder + L"\"");
  VyxLog("%s --\n", "CopyLogFiles");
}
