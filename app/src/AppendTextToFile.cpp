/*
 * Adds bytes to the end of a file, creating it when missing; -1 means it could not be opened.
 */
#include "app/AppendTextToFile.h"

#include "win32/file_io.h"
#include "win32/handles.h"

int AppendTextToFile(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  // Opening leaves the position at 0, where writing would overwrite existing text.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  if (!text.empty()) WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return 1;
}
