// The network page's record file: made when auto refresh is switched on, one
// block per carrier-aggregation report appended from then on.
#include <string>
#include <vector>

#include "app/AppLog.h"
#include "app/CreateMultiLevelDirectory.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/moduleInfoRAT.h"
#include "win32/file_io.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/module.h"
#include "win32/systime.h"
#include "win32/text.h"

namespace {

// The text is also part of the file name, where Windows allows no colon, hence the underscores.
// Two digits are a minimum: 9:07:02 and 15 ms end in "09_07_02_15", while 123 ms keeps three
// digits.
CStringW TimeText() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  CStringW text;
  text.Format(L"%.2d-%.2d-%.2d %.2d_%.2d_%.2d_%.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
              t.wMilliseconds);
  return text;
}

// The program folder with its trailing "\", taken whole however long.
CStringW ProgramFolder() {
  std::vector<char> buffer(260);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A result that fills the buffer may be cut, so the size doubles from 260 until the path fits
    // or the buffer reaches 33280. On failure n is 0 and the folder comes out empty.
    if (n < buffer.size() - 1 || buffer.size() >= 32768) {
      std::string path(buffer.data(), n);
      const std::size_t slash = path.find_last_of('\\');
      path.resize(slash == std::string::npos ? 0 : slash + 1);
      return CStringW(win32::Utf8ToWide(path));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void moduleInfoRAT::OpenRecordFile() {
  const CStringW folder = ProgramFolder() + L"RAT_Data_Record\\";
  CStringW path;
  path.Format(L"%s%s_%s.txt", folder.GetString(), L"RAT_DATA_Record", TimeText().GetString());
  {
    // The lock covers just the path, which AppendRecord reads; the folder and file work below runs
    // without it.
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_strRecordPath = path;
  }
  // CreateFileW does not make missing folders, so this has to come first.
  CreateMultiLevelDirectory(WideToAnsiString(folder).c_str());
  // CREATE_ALWAYS below would empty an existing file, so one with the same name is left alone.
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return;
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Writes the latest signal, RAT, carrier and RRC texts as one block, and returns 1 on success or
// -1 on failure. It takes no lock itself: m_slotLock is a plain mutex, and locking it twice on one
// thread is not allowed.
int moduleInfoRAT::AppendRecord() {
  // Called by the carrier-aggregation parser with the page lock held.
  std::string block = "\r\n";
  const std::string dashes = std::string(94, '-') + "\n";
  block += dashes;
  block += "|                           Rat_Data_Record:  " + WideToAnsiString(TimeText()) +
           "                        |\n";
  block += dashes;
  block += "\r\n";
  block += WideToAnsiString(m_strRecordSignal) + WideToAnsiString(m_strRecordRat) + WideToAnsiString(m_strRecordCa);
  block += "\r\n" + WideToAnsiString(m_strRecordRrc);

  if (m_strRecordPath.IsEmpty()) return -1;
  // OPEN_ALWAYS makes the file again if it was removed meanwhile, though its folder must still
  // exist.
  const HANDLE file = CreateFileW(m_strRecordPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // Opening puts the position at 0, so without this step the block would overwrite the oldest
  // records.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as a failure too; the part already written stays in the file.
  if (!ok || written != block.size()) {
    CStringA line;
    line.Format("moduleInfoRAT::AppendRecord -- writing the record file failed (%u of %u bytes)",
                static_cast<unsigned>(written), static_cast<unsigned>(block.size()));
    CAppLog::GetInstance()->WriteA(1, line.GetString());
    return -1;
  }
  return 1;
}
