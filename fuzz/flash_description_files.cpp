// The flash description and scatter files a control program names, read as
// the flash thread reads them: any bytes give the answer 3 or 4, and every
// line the service writes into scatter.ini is one "name=folder\file" line
// whose name holds no "=" and which no CR, LF or NUL splits.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "service/FlashRequests.h"
#include "service/InstallDir.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;

void SetUpHost() {
  static const bool done = [] {
    const fs::path root = fs::temp_directory_path() / ("orvessa-fuzz-flash-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv(win32::host::kRootVariable, root.c_str(), 1);
    std::wcscpy(g_installDir, L"C:\\Palvenor\\");
    fs::create_directories(win32::host::ToNative(std::string("C:\\Palvenor\\Config")));
    fs::create_directories(win32::host::ToNative(std::string("C:\\Palvenor\\Utilities")));
    fs::create_directories(win32::host::ToNative(std::string("C:\\fz\\fw")));
    g_debugLevel = 0;
    return true;
  }();
  (void)done;
}

void Place(const std::string& windowsPath, std::string_view bytes) {
  std::ofstream out(win32::host::ToNative(windowsPath), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetUpHost();
  FuzzInput in(data, size);
  const std::size_t split = in.Below(in.remaining() + 1);
  Place("C:\\fz\\fw\\flash.xml", in.Take(split));
  Place("C:\\fz\\scatter.xml", in.Take(in.remaining()));
  const std::string ini = win32::host::ToNative(std::string("C:\\Palvenor\\Utilities\\scatter.ini"));
  fs::remove(ini);
  g_settings.SetText(&SettingsTexts::ModemImagePath, std::string("C:\\fz\\fw\\flash.xml"));
  const int r = ParserFlashXml();
  FUZZ_CHECK(r == 3 || r == 4);
  std::ifstream file(ini, std::ios::binary);
  std::stringstream s;
  s << file.rdbuf();
  const std::string text = s.str();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos);
    const std::string line = text.substr(at, end - at);
    FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    const std::size_t eq = line.find('=');
    FUZZ_CHECK(eq != std::string::npos);
    FUZZ_CHECK(line.compare(eq + 1, 4, "C:\\f") == 0);
    at = end + 2;
  }
  return 0;
}
