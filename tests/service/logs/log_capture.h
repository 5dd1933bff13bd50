// The service log written to a file of this test program, read back by the
// tests: each test sees the lines written since it began.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "service/ServiceLog.h"
#include "win32/host.h"

namespace logs_test {

class LogCapture {
 public:
  // Once per program: the service log goes to a file of a folder of its own.
  static void Open() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    std::string tmpl = (std::filesystem::temp_directory_path() / "service-log-XXXXXX").string();
    static std::string dir = ::mkdtemp(tmpl.data());
    ::setenv(win32::host::kProgramDirVariable, dir.c_str(), 1);
    g_debugLevel = 3;
    vyx_InitLogFile();
    std::atexit([] {
      CloseServiceLog();
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  static std::string Text() {
    std::ifstream in(win32::host::ToNative(std::wstring(g_serviceLogFile)), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void Begin() { start_ = Text().size(); }
  std::string Since() const { return Text().substr(start_); }
  bool Has(const std::string& text) const { return Since().find(text) != std::string::npos; }
  int Count(const std::string& text) const {
    const std::string s = Since();
    int n = 0;
    for (auto at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
    return n;
  }

 private:
  std::size_t start_ = 0;
};

inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace logs_test
