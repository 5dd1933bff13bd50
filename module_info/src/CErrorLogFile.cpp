/*
 * Appends recording rows to a dated file in the program folder or a folder below it, through an
 * output stream whose buffer writes to a file descriptor. The file name must be set before Open;
 * WriteA and WriteW then pass text to the stream and count it against a budget, and the first
 * write after the budget is spent rolls over to a new file beginning with the header. Text waits
 * in the buffer until 4096 bytes, a flush or a close. CleanOldFiles separately deletes aged .csv
 * files from the program folder.
 */
#include "module_info/CErrorLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/AppLog.h"
#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "win32/host.h"
#include "win32/systime.h"

CErrorLogFile ThermalRecordFile;

namespace {

constexpr std::size_t kBufferLimit = 4096;
constexpr int kMaxRolloverNames = 1000;

// The program folder without its last backslash.
CStringW ProgramFolder() {
  CStringW folder = CTextTools::GetInstance()->AnsiToWide(CStringA(GetProgramFolderA().c_str()));
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\') folder = folder.Left(folder.GetLength() - 1);
  return folder;
}

void Log(const std::string& line) { CAppLog::GetInstance()->WriteA(1, ("CErrorLogFile -- " + line).c_str()); }

std::string Narrow(const CStringW& text) { return CTextTools::GetInstance()->WideToAnsi(text).GetString(); }

// Days since 1970-01-01 of a calendar date.
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the year's end. For 1970-01-01, y becomes
  // 1969, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives day 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Uses the local calendar date, so a file written just before midnight is one day old just after
// it.
long long LocalDay(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

bool EndsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".csv";
}

}  // namespace

CStringW CsvSearchPattern(const CStringW& folder) { return folder + L"\\*.csv"; }

void CleanOldRecordingFiles() { ThermalRecordFile.CleanOldFiles(); }

CErrorLogFile::CErrorLogFile() = default;

CErrorLogFile::~CErrorLogFile() { Close(); }

std::string CErrorLogFile::FormatTimestamp(int mode) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return FormatTimestamp(mode, t);
}

std::string CErrorLogFile::FormatTimestamp(int mode, const SYSTEMTIME& t) {
  char text[64];
  if (mode == 0)
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d:%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds);
  else if (mode == 1)
    std::snprintf(text, sizeof text, "%d_%02d_%02d", t.wYear, t.wMonth, t.wDay);
  else
    return {};
  return text;
}

// An empty folder means the program folder itself. Suffix 2 turns a name ending in _x.csv into one
// ending in _x_2.csv; suffix 0 adds nothing.
CStringW CErrorLogFile::DatedPath(const CStringW& folder, int suffix) const {
  CStringW path = ProgramFolder() + L"\\";
  if (!folder.IsEmpty()) path += folder + L"\\";
  CStringW name = CTextTools::GetInstance()->AnsiToWide(CStringA(FormatTimestamp(1).c_str())) + L"_" + m_strFileName;
  if (suffix > 0) {
    CStringW number;
    number.Format(L"_%d", suffix);
    const int dot = name.ReverseFind(L'.');
    name = dot > 0 ? name.Left(dot) + number + name.Mid(dot) : name + number;
  }
  return path + name;
}

// Sets the members only on success. With exclusive, an existing name fails without a log line,
// since RollOver just tries the next one. O_NONBLOCK keeps the open from waiting on a pipe that
// has no reader.
bool CErrorLogFile::OpenPath(const CStringW& windowsPath, bool exclusive) {
  const std::string native = win32::host::ToNative(std::wstring_view(windowsPath.str()));
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_EXCL : 0);
  const int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    if (!(exclusive && errno == EEXIST)) Log("cannot open " + Narrow(windowsPath) + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Log("not a regular file: " + Narrow(windowsPath));
    return false;
  }
  m_fd = fd;
  m_bNew = st.st_size == 0;
  m_bWriteFailureLogged = false;
  m_strCurrentPath = windowsPath;
  return true;
}

bool CErrorLogFile::Open(const CStringW& folder) {
  if (m_strFileName.IsEmpty()) return false;
  Close();
  m_strFolder = folder;
  return OpenPath(DatedPath(folder, 0), false);
}

void CErrorLogFile::Flush() { m_stream.flush(); }

void CErrorLogFile::Close() {
  if (m_fd >= 0) {
    // Draining writes to m_fd, so the flush has to come before the close.
    m_stream.flush();
    ::close(m_fd);
    m_fd = -1;
  }
  m_stream.clear();
  RefillBudget();
}

// The plain dated name is tried first, as it can be free once the date has changed; on the same
// day the search goes on with _1, _2 up to _999.
void CErrorLogFile::RollOver() {
  Close();
  // The next file of the same folder under a name not yet in use, never
  // replacing one, beginning with the header.
  for (int n = 0; n < kMaxRolloverNames; ++n)
    if (OpenPath(DatedPath(m_strFolder, n), true)) {
      if (!m_strHeader.empty()) WriteRaw(m_strHeader.data(), m_strHeader.size());
      return;
    }
  Log("no free name for the next recording file in " + Narrow(m_strFolder));
}

void CErrorLogFile::WriteRaw(const char* data, std::size_t size) { m_stream.write(data, static_cast<std::streamsize>(size)); }

std::ostream& CErrorLogFile::WriteA(const std::string& text) {
  // The budget is tested before the write, so a row is not split between files: with 10 left, a
  // row of 50 still goes whole into this file and leaves -40, and the next write rolls over.
  if (m_fd >= 0 && m_nRemainingBudget <= 0) {
    RollOver();
    RefillBudget();
  }
  WriteRaw(text.data(), text.size());
  m_nRemainingBudget -= static_cast<int>(text.size());
  return m_stream;
}

std::ostream& CErrorLogFile::WriteW(const CStringW& text) {
  if (m_fd >= 0 && m_nRemainingBudget <= 0) {
    RollOver();
    RefillBudget();
  }
  const std::string narrow = Narrow(text);
  WriteRaw(narrow.data(), narrow.size());
  m_nRemainingBudget -= text.GetLength();
  return m_stream;
}

void CErrorLogFile::CleanOldFiles() { CleanOldFiles(std::time(nullptr)); }

void CErrorLogFile::CleanOldFiles(std::time_t now) {
  namespace fs = std::filesystem;
  const std::string folder = win32::host::ToNative(std::wstring_view(ProgramFolder().str()));
  const std::string current =
      m_strCurrentPath.IsEmpty() ? std::string() : win32::host::ToNative(std::wstring_view(m_strCurrentPath.str()));
  const long long today = LocalDay(now);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!EndsWithCsv(it->path().filename().string())) continue;
    struct stat st {};
    // Only regular files: a folder or a link of that name stays.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Age is in local calendar days since the last modification: with a retention of 7, a file
    // changed 7 days ago goes and one changed 6 days ago stays.
    if (today - LocalDay(st.st_mtime) < m_nRetentionDays) continue;
    // Close leaves m_strCurrentPath set, so the test also covers the last opened file after it is
    // closed.
    if (it->path().string() == current) continue;
    fs::remove(it->path(), ec);
    ec.clear();
  }
}

// ---- the stream's buffer ----

bool CErrorLogFile::FileBuffer::Drain() {
  if (pending_.empty()) return true;
  if (owner_.m_fd < 0) {
    pending_.clear();  // no file open: the row is dropped
    return true;
  }
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(owner_.m_fd, pending_.data() + done, pending_.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool whole = done == pending_.size();
  // Logged once per opened file, as OpenPath resets the flag, so a full disk does not flood the
  // log.
  if (!whole && !owner_.m_bWriteFailureLogged) {
    owner_.m_bWriteFailureLogged = true;
    Log("write failed on " + Narrow(owner_.m_strCurrentPath) + ": " + std::to_string(done) + " of " +
        std::to_string(pending_.size()) + " bytes written (" + std::strerror(errno) + ")");
  }
  // The unwritten rest is dropped too, so failed writes cannot make the buffer grow.
  pending_.clear();
  return whole;
}

CErrorLogFile::FileBuffer::int_type CErrorLogFile::FileBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  pending_ += traits_type::to_char_type(ch);
  if (pending_.size() >= kBufferLimit) Drain();
  return ch;
}

std::streamsize CErrorLogFile::FileBuffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  if (pending_.size() >= kBufferLimit) Drain();
  // Reports full success even when the drain failed, so the stream sets no error state and later
  // rows are still tried.
  return n;
}

int CErrorLogFile::FileBuffer::sync() {
  Drain();
  return 0;  // a failure is logged, and the stream stays usable
}
