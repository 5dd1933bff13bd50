// The system's message texts: Windows' English wording with its CR LF, into
// the caller's buffer or one handed out, narrow and wide; an unknown code and
// a buffer too small fail as Windows fails them.
#include <gtest/gtest.h>

#include <string>

#include "win32/cmdline.h"
#include "win32/errors.h"
#include "win32/format_message.h"

namespace {

// With IGNORE_INSERTS a text such as "%1 is not a valid Win32 application." is returned with its
// %1 in place. The calls here pass no arguments that could fill it.
constexpr DWORD kSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The string is built from the returned length and not up to a terminator, so a failed call, which
// returns 0, gives an empty string.
std::string Text(DWORD code) {
  char buffer[512] = {};
  const DWORD n = FormatMessageA(kSystem, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                 sizeof buffer, nullptr);
  return std::string(buffer, n);
}

TEST(FormatMessage, SystemTextsComeWithTheirLineEnd) {
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.\r\n"},  // inserts are left as they are
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.code), c.text) << c.code;
}

TEST(FormatMessage, EveryCodeTheLayerNamesHasItsText) {
  // A code is covered only once it stands in this list, so extend it together with the message
  // texts.
  for (DWORD code : {ERROR_INVALID_FUNCTION, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES, ERROR_INVALID_HANDLE,
                     ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_DATA, ERROR_NO_MORE_FILES, ERROR_SHARING_VIOLATION,
                     ERROR_FILE_EXISTS, ERROR_DISK_FULL, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME,
                     ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_DIR_NOT_EMPTY, ERROR_ALREADY_EXISTS,
                     ERROR_ENVVAR_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS,
                     ERROR_DIRECTORY, ERROR_NOT_OWNER, ERROR_OPERATION_ABORTED, ERROR_IO_PENDING, ERROR_INVALID_FLAGS,
                     ERROR_CANTWRITE, ERROR_SERVICE_DOES_NOT_EXIST, ERROR_DEVICE_NOT_CONNECTED, ERROR_NOT_FOUND,
                     ERROR_INVALID_WINDOW_HANDLE, ERROR_INVALID_THREAD_ID, ERROR_TIMEOUT, ERROR_INVALID_USER_BUFFER,
                     ERROR_DEVICE_NOT_AVAILABLE}) {
    const std::string text = Text(code);
    // More than two characters means there is wording in front of the CR LF that the next check
    // looks for.
    EXPECT_GT(text.size(), 2u) << code;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
  }
}

TEST(FormatMessage, WideHandedOutAndFailingCalls) {
  wchar_t* handed = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer that receives the
  // text, hence the cast. The size of 0 then sets no minimum, and the caller owns the memory and
  // frees it with LocalFree.
  const DWORD n = FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED, 0,
                                 reinterpret_cast<wchar_t*>(&handed), 0, nullptr);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(std::wstring(handed, n), L"Access is denied.\r\n");
  LocalFree(handed);

  char small[8];
  // The text needs 17 characters, the CR LF and a null, 20 in all. With room for 8 the call fails
  // as a whole and returns 0 instead of a shortened text.
  EXPECT_EQ(FormatMessageA(kSystem, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof small, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char buffer[64];
  // The buffer is large enough here, so the failure can come only from the code having no text.
  EXPECT_EQ(FormatMessageA(kSystem, nullptr, 0x12345, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
