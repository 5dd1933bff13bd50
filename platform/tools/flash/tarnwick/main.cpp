// Tarnwick: the download tool. Started from its work folder without
// arguments, it flashes the images it finds there ("module_sw.fwx" and
// "nvm.fwx") and publishes the flash progress in the registry value
// "Flash_Progress" as it goes. Each step is one line of "Tarnwick.log"
// beside it; a failed step ends the tool with that step's own code and
// leaves the progress where it was.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "ToolSettings.h"
#include "flash/Crc32.h"
#include "flash/FlashImage.h"
#include "flash/ToolEntries.h"
#include "win32/errors.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each failing step has its own code, numbered in the order main reaches the steps.
enum ExitCode {
  kOk = 0,
  kNoLibrary = 10,
  kNoEntry = 11,
  kNoImages = 12,
  kDamagedImage = 13,
  kNoRegistry = 14,
  kNoDownloadMode = 15,
  kNoFlashPort = 16,
  kPortNotOpened = 17,
  kTransferFailed = 18,
  kRebootFailed = 19,
  kNotBack = 20,
};

// Set at the start of main, before the first Log, which builds its path from it.
fs::path g_folder;

// The file is opened and closed for each line, so lines already written survive if the tool ends
// abruptly. A log that cannot be opened loses the line but does not stop the flash.
void Log(const std::string& line) {
  if (std::FILE* f = std::fopen((g_folder / "Tarnwick.log").c_str(), "a")) {
    // Stamped to the millisecond, so that a step's time can be read back.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    char stamp[32];
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(f, "%s.%03ld %s\n", stamp, ts.tv_nsec / 1000000L, line.c_str());
    std::fclose(f);
  }
}

int Fail(int code, const std::string& line) {
  Log(line + " (exit " + std::to_string(code) + ")");
  return code;
}

constexpr const wchar_t* kProgressKey = L"SOFTWARE\\WOW6432Node\\Arven\\Vostrel";

// The key is created when missing and opened when present, so the value can be written without any
// setup. Only main's first call acts on the result.
bool WriteProgress(DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProgressKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Checks an image file: a header of its kind and a payload of the size and
// CRC it gives. Read piece by piece.
bool CheckImage(const fs::path& path, flash::ImageKind kind, flash::ImageHeader& header) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The header's length depends on the kind; a file shorter than that fails here and the payload
  // loop is never entered.
  std::vector<std::uint8_t> bytes(flash::HeaderSize(kind));
  bool ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
            flash::DecodeHeader(kind, bytes.data(), bytes.size(), header);
  std::uint32_t crc = 0;
  std::uint64_t total = 0;
  std::vector<std::uint8_t> piece(1 << 16);
  // A payload of 100000 bytes arrives as pieces of 65536 and 34464, and the CRC is carried from
  // one to the next. Reading stops as soon as the total passes the size in the header, so an
  // oversized file is not read to its end.
  while (ok) {
    const std::size_t n = std::fread(piece.data(), 1, piece.size(), f);
    if (n == 0) break;
    crc = flash::Crc32(crc, piece.data(), n);
    total += n;
    if (total > header.payloadSize) ok = false;
  }
  std::fclose(f);
  // The size is compared again because a file that is too short, or a read error, leaves the loop
  // with ok still true.
  return ok && total == header.payloadSize && crc == header.crc;
}

struct Progress {
  DWORD shown = 0;
};

// Called by the sender with the bytes acknowledged so far: 50 of 200 gives 25. The value is held
// at 99 because 100 is reserved for main, once the module is back; a total of zero counts as 0.
void OnProgress(void* context, std::uint64_t acked, std::uint64_t total) {
  auto* p = static_cast<Progress*>(context);
  DWORD value = total ? static_cast<DWORD>(acked * 100 / total) : 0;
  if (value > 99) value = 99;
  if (value <= p->shown) return;  // written only when it grows
  p->shown = value;
  WriteProgress(value);
}

// Leaves out null and returns false when the library lacks the name, which lets main chain the
// lookups and stop at the first gap.
template <class Fn>
bool Entry(HMODULE library, const char* name, Fn& out) {
  out = win32::EntryAs<Fn>(GetProcAddress(library, name));
  return out != nullptr;
}

// Waits until `done` holds or the bound runs out.
template <class Fn>
bool WaitFor(unsigned ms, Fn done) {
  // The condition is tested before the clock, so it gets at least one try even with a tiny bound.
  // The steady clock keeps changes of the system time out of the wait; the real time can exceed
  // the bound by a sleep and the duration of a test.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace

int main() {
  // The tool's files are the ones beside it, whatever program folder the
  // workbench that started it had.
  ::unsetenv("KT590_PROGRAM_DIR");
  std::error_code ec;
  g_folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
  // Without the folder there is no place for the log, so this exit is silent.
  if (ec) return kNoLibrary;
  Log("start in " + g_folder.string());

  HMODULE ebrolan = LoadLibraryA((g_folder / "Ebrolan.dll").c_str());
  HMODULE quillarde = LoadLibraryA((g_folder / "Quillarde.dll").c_str());
  if (!ebrolan || !quillarde) return Fail(kNoLibrary, "libraries: Ebrolan.dll or Quillarde.dll cannot be loaded");
  EbrolanSendImagesFn sendImages = nullptr;
  EbrolanRebootFn reboot = nullptr;
  QuillardeFindPortFn findPort = nullptr;
  QuillardeEnterDownloadModeFn enterDownload = nullptr;
  QuillardeOpenPortFn openPort = nullptr;
  QuillardeClosePortFn closePort = nullptr;
  if (!Entry(ebrolan, "EbrolanSendImages", sendImages) || !Entry(ebrolan, "EbrolanReboot", reboot) ||
      !Entry(quillarde, "QuillardeFindPort", findPort) ||
      !Entry(quillarde, "QuillardeEnterDownloadMode", enterDownload) ||
      !Entry(quillarde, "QuillardeOpenPort", openPort) || !Entry(quillarde, "QuillardeClosePort", closePort))
    return Fail(kNoEntry, "libraries: an entry point is missing");
  Log("libraries loaded");

  const ToolSettings settings = ToolSettings::Read((g_folder / "EbrolanConfig.ini").string());

  const fs::path fwPath = g_folder / "module_sw.fwx";
  const fs::path custPath = g_folder / "nvm.fwx";
  const bool haveFw = fs::is_regular_file(fwPath, ec);
  const bool haveCust = fs::is_regular_file(custPath, ec);
  if (!haveFw && !haveCust) return Fail(kNoImages, "images: neither module_sw.fwx nor nvm.fwx is here");
  flash::ImageHeader fw, cust;
  // Both images are checked before the progress is reset or the module is touched, so a damaged
  // file leaves the module in its normal mode.
  if (haveFw && !CheckImage(fwPath, flash::ImageKind::kFirmware, fw))
    return Fail(kDamagedImage, "images: module_sw.fwx is damaged");
  if (haveCust && !CheckImage(custPath, flash::ImageKind::kCustPack, cust))
    return Fail(kDamagedImage, "images: nvm.fwx is damaged");
  Log(std::string("images checked:") + (haveFw ? " firmware " + fw.version : "") +
      (haveCust ? " custpack " + std::to_string(cust.carrierId) + " " + cust.version : ""));

  // Clears the value of an earlier run and proves the registry can be written while stopping is
  // still harmless to the module.
  if (!WriteProgress(0)) return Fail(kNoRegistry, "progress: the registry value cannot be written");
  Log("progress 0");

  char error[256] = {};
  // The setting is in milliseconds and the module's timeout in whole seconds: 30000 becomes 30,
  // and the lower bound of 1000 keeps it from becoming 0.
  if (enterDownload(settings.downloadWaitMs / 1000, error, sizeof error) != 0)
    return Fail(kNoDownloadMode, std::string("download mode: ") + error);
  Log("download mode asked");

  char tty[256] = {};
  // The device may be listed before it has a path, so the wait goes on until tty is filled as
  // well.
  if (!WaitFor(settings.downloadWaitMs, [&] {
        return findPort(settings.flashPortId.c_str(), settings.flashPortName.c_str(), tty, sizeof tty) && *tty;
      }))
    return Fail(kNoFlashPort, "flash port: it did not appear");
  const int fd = openPort(tty);
  if (fd < 0) return Fail(kPortNotOpened, std::string("flash port: ") + tty + " cannot be opened");
  Log(std::string("flash port ") + tty);

  Progress progress;
  Log("sending images");
  // A null path tells the sender that this image is absent; at least one is given, since main has
  // already ended if both were missing.
  const int sent = sendImages(fd, haveFw ? fwPath.c_str() : nullptr, haveCust ? custPath.c_str() : nullptr,
                              settings.chunkSize, settings.answerWaitMs, &OnProgress, &progress, error, sizeof error);
  if (sent != 0) {
    closePort(fd);
    return Fail(kTransferFailed, std::string("transfer: ") + error);
  }
  Log("images verified");
  // The port is closed before the result is tested, so it is released on both outcomes.
  const int rebooted = reboot(fd, settings.answerWaitMs);
  closePort(fd);
  if (rebooted != 0) return Fail(kRebootFailed, "reboot: the module did not take the order");
  Log("reboot ordered");

  // The flash port must be gone and the AT port present; the AT port is looked up by id alone.
  // Only the return value matters here, so a cut-off path in the small buffer does no harm.
  if (!WaitFor(settings.returnWaitMs, [&] {
        char none[8];
        return !findPort(settings.flashPortId.c_str(), settings.flashPortName.c_str(), none, sizeof none) &&
               findPort(settings.atPortId.c_str(), "", none, sizeof none);
      }))
    return Fail(kNotBack, "return: the module did not come back");
  // The only place that writes 100; a module that does not come back leaves the value at 99 or
  // below.
  WriteProgress(100);
  Log("module back, progress 100");
  return kOk;
}
