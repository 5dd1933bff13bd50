/*
 * Builds the eSIM query report as text and writes it to a file in two independent steps, so the
 * caller passes the finished text from the first to the second.
 */
#include "module_info/EsimQueryReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "module_info/WideToAnsiString.h"
#include "win32/host.h"

std::string EsimQueryReportText(const SYSTEMTIME& t, const std::array<CStringW, kEsimReportValues>& values) {
  // The order must match that of the values array, as values[i] is printed under kLabels[i].
  static const char* const kLabels[kEsimReportValues] = {
      "[      Module Info]: ", "[Installer Version]: ", "[   Driver Version]: ", "[ Firmware Version]: ",
      "[ Hardware Version]: ", "[        IMEI Info]: ", "[         EID Info]: ", "[       ICCID Info]: "};
  char first[96];
  // Numbers are not padded: 2024-3-7 9:5:2.
  std::snprintf(first, sizeof first, "[        Save Time]: %d-%d-%d %d:%d:%d\r\n", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  std::string text = first;
  for (int i = 0; i < kEsimReportValues; ++i) {
    CStringW value = values[static_cast<std::size_t>(i)];
    // Line breaks inside a value are removed, so it stays on one line.
    value.Remove(L'\r');
    value.Remove(L'\n');
    text += kLabels[i] + WideToAnsiString(value) + "\r\n";
  }
  return text;
}

bool WriteEsimQueryReport(const CStringW& path, const std::string& text) {
  const std::string native = win32::host::ToNative(std::wstring_view(path.GetString()));
  // O_NOFOLLOW makes the open fail if the path's last part is a symbolic link.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    // One write may take only part of the text.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return done == text.size() && closed;
}
