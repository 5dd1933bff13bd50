// The flash thread's requests in [Modemflash] of config.ini: the start of a
// flash (only logged), the clean-up of old store folders, and the loading of
// a flash description, which follows the description XML to its scatter
// (partition) XML and writes the partitions to download into
// {install folder}\Utilities\scatter.ini. Also the loader of the outside
// flash library, its version reader and the flash result's report, which no
// road calls.
#pragma once

#include <string>

#include "win32/library.h"
#include "win32/types.h"

// The largest description or scatter file read.
inline constexpr std::size_t kMaxFlashXmlBytes = std::size_t{16} << 20;

// One wake-up of the flash thread: every pending request once, in order.
void ServeFlashRequest();
// The code written into FwImageLoaded: 3 loaded, 4 not.
int ParserFlashXml();
int ParserScatterXml(const std::string& path);
// The scatter file's path from the description's path and its `scatter`
// text: the text's leading "../" steps climb from the description's folder.
// Empty (with the reason) when the text climbs elsewhere or too far.
std::string ResolveScatterPath(const std::string& descriptionPath, const std::string& scatterText, std::string* why);

class flash_dll {
 public:
  flash_dll() = default;
  ~flash_dll();
  flash_dll(const flash_dll&) = delete;
  flash_dll& operator=(const flash_dll&) = delete;

  // 0 loaded with all ten entries, 1 loaded with one or more missing,
  // 0x80070005 when the library could not be loaded.
  int LoadFlashDll();
  void UnloadFlashDll();
  bool loaded() const { return module_ != nullptr; }
  int entryCount() const;

  // The entries, untyped: nothing calls them.
  FARPROC flashtool_env_set_log = nullptr, flashtool_startup = nullptr, flashtool_cleanup = nullptr,
          flashtool_scan_device = nullptr, flashtool_create_session = nullptr, flashtool_destroy_session = nullptr,
          flashtool_connect_device = nullptr, flashtool_enter_mode = nullptr, flashtool_execute_command = nullptr,
          flashtool_get_last_error_msg = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// The file version of {install folder}\Utilities\flash.dll; the text read
// last (at first "Failed to read flash.dll's version!") when it cannot be
// read.
std::wstring GetFlashDllVersion();
void ReportFlashResult(unsigned int code);
