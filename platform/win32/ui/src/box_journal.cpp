// Writes the box journal. Lines are appended with one write each under a
// lock, so boxes shown from several threads never interleave.
#include "box_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/text.h"

namespace win32::ui {

namespace {

// Turns each box shown into one tab-separated line at the end of a text file. AppendToJournal
// escapes the fields first, then under its lock asks JournalFile for the path, opens the file,
// writes and closes it again.
std::string Escape(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'\t': out += L"\\t"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      default: out += c; break;
    }
  }
  return win32::WideToUtf8(out);
}

}  // namespace

std::string JournalFile() {
  // A variable that is set but empty counts as unset.
  if (const char* v = std::getenv(win32::msgbox::kJournalVariable); v && *v) return v;
  return (win32::host::Root() / "msgbox-journal.txt").string();
}

void AppendToJournal(const std::wstring& caption, const std::wstring& text, const std::string& kind,
                     const std::wstring& answer) {
  static std::mutex m;
  // kind goes in unescaped, so it must hold no tab or line break. A tab inside the caption becomes
  // a backslash and a t, and cannot split the field.
  const std::string line = Escape(caption) + "\t" + Escape(text) + "\t" + kind + "\t" + Escape(answer) + "\n";
  std::lock_guard<std::mutex> lock(m);
  const std::string path = JournalFile();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // write may take only part of the line; done marks where the next call goes on.
  while (done < line.size()) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace win32::ui
