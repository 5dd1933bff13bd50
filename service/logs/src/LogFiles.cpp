/*
 * Packs log files and folders into zip archives with an external 7z tool, and watches numbered
 * trace sequences to decide when a file is ready to pack. The watching loop waits for the next
 * number of each sequence, because its appearance shows that the file before it is closed. A pack
 * is written under a temporary name beside its source and gets its final name after the tool has
 * succeeded. The path builders cut their results to 259 characters, so that callers can pass plain
 * buffers of 260.
 */
#include "logs/LogFiles.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "logs/CommandRunner.h"
#include "logs/LogPath.h"
#include "service/InstallDir.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/sync.h"
#include "win32/systime.h"

std::atomic<DWORD> LogFiles::retryPauseMs{10000};
std::atomic<DWORD> LogFiles::rolloverPeriodMs{10000};

namespace {

constexpr const char* kName = "LogFiles::CompressFolderFiles";
// Counts the runs after the first one: a pack that keeps ending with exit code 1 runs at rerun 0,
// 1, 2, 3 and 4, five times in all, and then fails.
constexpr int kMaxReruns = 4;

struct SequenceKind {
  int kind;
  const wchar_t* filePrefix;
  const wchar_t* archivePrefix;
};
// The kind is a key to search for and not an index: 3 is absent, so kind 4 sits at index 3.
constexpr SequenceKind kKinds[] = {{0, L"WwanNetTrc_", L"WwanNetTrc-"},
                                   {1, L"ihvril_", L"ihvril-"},
                                   {2, L"wwan_windows_", L"wwan_windows-"},
                                   {4, L"net_wwan_trace_", L"net_wwan_trace-"}};

const SequenceKind* FindKind(int kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Calls that would share one temporary archive run one after the other.
std::mutex g_stemLocksLock;
// Entries are added and not removed, so a stem keeps one mutex for the life of the process and two
// callers cannot end up holding different locks for it.
std::map<std::wstring, std::shared_ptr<std::mutex>> g_stemLocks;

// Folds case and slashes first, so C:/Logs/A and c:\logs\a give the same mutex. The map's own lock
// covers just the lookup; the caller locks the returned mutex itself.
std::shared_ptr<std::mutex> StemLock(const std::wstring& stem) {
  std::wstring key = stem;
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c == L'/' ? L'\\' : c));
  std::lock_guard<std::mutex> lock(g_stemLocksLock);
  auto& slot = g_stemLocks[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

// The result is used directly as a log format with two arguments, a narrow function name and then
// a wide source name. A new text must take both in that order.
const char* ExitCodeMessage(DWORD code) {
  switch (code) {
    case 1: return "%s: <%ls> EXIT CODE 1: Warning (Non fatal error(s))\n";
    case 2: return "%s: <%ls> EXIT CODE 2: Fatal error\n";
    case 7: return "%s: <%ls> EXIT CODE 7: Command line error\n";
    case 8: return "%s: <%ls> EXIT CODE 8: Not enough memory for operation\n";
    case 255: return "%s: <%ls> EXIT CODE 255: User stopped the process\n";
    default: return "%s: <%ls> UNKNOWN: default error\n";
  }
}

std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The source argument is the base name of the final archive, not a path. Type 2 takes the target
// as a pattern, type 0 leaves the target in place, and values other than 0 and 2 remove the target
// folder after a successful pack. The call blocks through the tool's run and its pauses, and
// returns true when the final archive is in place.
bool LogFiles::CompressFolderFiles(const std::wstring& targetIn, const std::wstring& sourceIn, DWORD compressTimeout,
                                   int compressType) {
  const std::wstring target = targetIn.substr(0, 259);
  const std::wstring source = sourceIn.substr(0, 259);
  VyxLog("%s: target: %ls, source: %ls, compressTimeout: %d, compressType: %d\n", kName, target.c_str(),
         source.c_str(), static_cast<int>(compressTimeout), compressType);
  wchar_t tool[260];
  GetZipToolPath(tool);
  std::wstring stem = target;
  if (compressType == 2) {
    if (const auto star = target.find(L'*'); star != std::wstring::npos) stem = target.substr(0, star);
  }
  // For target C:\Logs\Pack and source P the tool writes C:\Logs\Pack.tmp.zip, which later becomes
  // C:\Logs\P.zip. Both lie beside the folder, so the pack does not contain itself and survives
  // the folder's removal. For type 2, C:\Logs\T_3_* gives C:\Logs\T_3_.tmp.zip, as a star cannot
  // stand in a file name.
  const std::wstring temporary = stem + L".tmp.zip";
  const std::wstring finalArchive = FolderOf(temporary) + source + L".zip";
  const std::wstring commandLine =
      L"\"" + std::wstring(tool) + L"\" -tZip a \"" + temporary + L"\" \"" + target + L"\" -mx1";

  // Neither archive is written, nor a folder packed, through a link.
  if (!LogPathUsable(kName, {temporary, finalArchive, compressType == 2 ? FolderOf(target) : target})) return false;

  // Held through the reruns and their pauses, so a second caller for this stem waits until the
  // first has renamed its archive or given up.
  const auto stemLock = StemLock(stem);
  std::lock_guard<std::mutex> serial(*stemLock);
  for (int rerun = 0;; ++rerun) {
    const ULONGLONG begin = GetTickCount64();
    const ProgramRun run = RunProgram(commandLine, compressTimeout);
    if (!run.started) {
      VyxLog("%s: <%ls> CreateCompressProcess FAILED: 0x%x\n", kName, source.c_str(), static_cast<unsigned>(run.error));
      return false;
    }
    if (run.timedOut) {
      VyxLog("%s: Compress TIMEOUT file: %ls\n", kName, target.c_str());
      // The ended tool's partial archive must not mix into the next pack.
      DeleteFileW(temporary.c_str());
      return false;
    }
    // Caught ahead of the exit code lookup, so it is neither logged as an error of the tool nor
    // rerun.
    if (run.exitCode == kCommandNotStarted) return false;
    const unsigned long long consumed = GetTickCount64() - begin;
    VyxLog("%s: Compress <%ls> dwExitCode: %d\n", kName, source.c_str(), static_cast<int>(run.exitCode));
    if (run.exitCode == 0) {
      VyxLog("%s: Compress <%ls> OK\n", kName, source.c_str());
      // The shell's rename does not overwrite, so an archive already bearing the final name makes
      // it fail. The exit code is tested as well as the file, because that older archive alone
      // would satisfy FileExists.
      const DWORD renamed = RunCommand(L"rename \"" + temporary + L"\" \"" + source + L".zip\"");
      const bool ok = renamed == 0 && FileExists(finalArchive);
      if (!ok) {
        VyxLog("%s: <%ls> rename of %ls FAILED, exit code %d; the folder is kept\n", kName, source.c_str(),
               temporary.c_str(), static_cast<int>(renamed));
      } else if (compressType != 0 && compressType != 2) {
        // Comes after the check above, since from here on the archive takes the folder's place.
        RunCommand(L"rmdir /s /q \"" + target + L"\"");
      }
      VyxLog("%s: Compress <%ls> consume : %llums\n", kName, source.c_str(), consumed);
      return ok;
    }
    VyxLog(ExitCodeMessage(run.exitCode), kName, source.c_str());
    VyxLog("%s: Compress <%ls> consume : %llums\n", kName, source.c_str(), consumed);
    // Exit code 1 alone leads to another run; a timeout, a failed start or a different code ends
    // the call at once.
    if (run.exitCode != 1 || rerun >= kMaxReruns) return false;
    Sleep(retryPauseMs);
    VyxLog("%s: Retry compress file: %ls\n", kName, target.c_str());
  }
}

// Starts by waiting for number 2 of each sequence, whose arrival completes number 1. A sequence
// advances by at most one number per round, so a backlog is worked off over several rounds.
// Packing happens inside the loop and delays both the other sequences and the reaction to a stop.
// The event may be null; then the logging setting alone ends the loop.
DWORD LogFiles::MonitorLogFileNumberThread(LPVOID stopEvent) {
  constexpr const char* name = "LogFiles::MonitorLogFileNumberThread";
  VyxLog("Thread: %s -> Started\n", name);
  int numbers[4];
  std::wstring awaited[4];
  wchar_t path[260];
  for (int i = 0; i < 4; ++i) {
    numbers[i] = 2;
    BuildTraceFilePath(path, kKinds[i].filePrefix, L".etl", 2);
    awaited[i] = path;
  }
  while (g_settings.isServiceLogging == 1) {
    for (int i = 0; i < 4; ++i) {
      if (CheckHostLogRollover(awaited[i], kKinds[i].kind, numbers[i])) {
        ++numbers[i];
        BuildTraceFilePath(path, kKinds[i].filePrefix, L".etl", numbers[i]);
        awaited[i] = path;
      }
    }
    if (stopEvent) {
      // A failed wait ends the loop too; it would return at once each time and turn the loop into
      // a busy one.
      if (WaitForSingleObject(static_cast<HANDLE>(stopEvent), rolloverPeriodMs) != WAIT_TIMEOUT) break;
    } else {
      Sleep(rolloverPeriodMs);
    }
  }
  VyxLog("Thread: %s <- Exit\n", name);
  return 0;
}

// True means that the awaited file exists, whatever came of the packing, so the monitor moves on
// and does not try the closed file again.
bool LogFiles::CheckHostLogRollover(const std::wstring& path, int kind, int number) {
  const SequenceKind* k = FindKind(kind);
  if (!k) return false;
  if (!FileExists(path)) return false;
  // When WwanNetTrc_2.etl appears, WwanNetTrc_1.etl is packed as WwanNetTrc-1.zip; type 0 keeps
  // the trace file. A number below 2 has no file before it.
  if (g_settings.AutoCompress == 1 && number >= 2) {
    wchar_t closed[260];
    BuildTraceFilePath(closed, k->filePrefix, L".etl", number - 1);
    CompressFolderFiles(closed, k->archivePrefix + std::to_wstring(number - 1), 20000, 0);
  }
  return true;
}

// The total is a running sum handed down and back through the recursion, so a caller starts it at
// zero or at a sum to extend. A folder that cannot be listed adds nothing, and failedFolders may
// be null.
std::uint64_t LogFiles::GetFolderSize(const std::wstring& folder, std::vector<std::wstring>* failedFolders,
                                      std::uint64_t total) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    if (failedFolders) failedFolders->push_back(folder);
    return total;
  }
  do {
    // Without this skip the recursion would enter the same folder again or climb to its parent.
    // The continue still evaluates the loop condition, which fetches the next entry.
    if (IsDotEntry(data.cFileName)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total = GetFolderSize(folder + L"\\" + data.cFileName, nullptr, total);
    else
      total += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return total;
}

// The buffer must hold 260 characters: up to 259 of the path and the terminator.
void LogFiles::GetZipToolPath(wchar_t* buffer) {
  const std::wstring path = InstallDir() + L"\\7z.exe";
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  path.copy(buffer, n);
  buffer[n] = 0;
}

bool LogFiles::IsDotEntry(const wchar_t* name) {
  return name && name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// Prefix WwanNetTrc_, number 2 and suffix .etl give WwanNetTrc_2.etl under the log root. The
// buffer needs 260 characters.
void LogFiles::BuildTraceFilePath(wchar_t* buffer, const wchar_t* prefix, const wchar_t* suffix, int number) {
  const std::wstring path = GetLogRoot() + L"\\" + prefix + std::to_wstring(number) + suffix;
  const std::size_t n = std::min<std::size_t>(path.size(), 259);
  path.copy(buffer, n);
  buffer[n] = 0;
}
