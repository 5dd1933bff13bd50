// Packing of collected logs into ZIP archives with the install folder's
// 7-Zip program, and the rollover that packs each closed file of the
// numbered trace sequences while host logging runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

class LogFiles {
 public:
  LogFiles() = delete;

  // Packs `target` (a folder, a file, or with type 2 a wildcard) into
  // {stem}.tmp.zip and renames that to {source}.zip; type 1 (and any type
  // but 0 and 2) then deletes the target tree. True only when the tool ended
  // with 0 and the archive took its final name.
  static bool CompressFolderFiles(const std::wstring& target, const std::wstring& source, DWORD compressTimeout,
                                  int compressType);
  // Rollover thread body: follows the four sequences until host logging
  // leaves 1 or the stop event (the argument) is set.
  static DWORD MonitorLogFileNumberThread(LPVOID stopEvent);
  // One rollover step: true when `path` (file `number` of `kind`) exists;
  // then file number - 1 is packed when AutoCompress is 1.
  static bool CheckHostLogRollover(const std::wstring& path, int kind, int number);

  static std::uint64_t GetFolderSize(const std::wstring& folder, std::vector<std::wstring>* failedFolders,
                                     std::uint64_t total);
  static void GetZipToolPath(wchar_t* buffer);
  static bool IsDotEntry(const wchar_t* name);
  static void BuildTraceFilePath(wchar_t* buffer, const wchar_t* prefix, const wchar_t* suffix, int number);

  // The pause between two runs after exit code 1, and the rollover period;
  // tests shorten them.
  static std::atomic<DWORD> retryPauseMs;
  static std::atomic<DWORD> rolloverPeriodMs;
};
