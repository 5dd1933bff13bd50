// The system's message texts for the Win32 error codes this layer sets, in
// Windows' English wording, and FormatMessage over them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/format_message.h"
#include "win32/text.h"

namespace {

// One table row. The text carries no line end and no length, so callers of TextOf build their own
// string from it.
struct SystemMessage {
  DWORD code;
  const char* text;
};

// One table: code and text, CR LF added when the text is handed out.
constexpr SystemMessage kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {21, "The device is not ready."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1052, "The requested control is not valid for this service."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1056, "An instance of the service is already running."},
    {1058, "The service cannot be started, either because it is disabled or because it has no enabled devices "
           "associated with it."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1063, "The service process could not connect to the service controller."},
    {1067, "The process terminated unexpectedly."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1167, "The device is not connected."},
    {1168, "Element not found."},
    {1400, "Invalid window handle."},
    {1421, "Control ID not found."},
    {1440, "Invalid timer id."},
    {1444, "Invalid thread identifier."},
    {1460, "This operation returned because the timeout period expired."},
    {1629, "The data supplied is of the wrong type."},
    {1630, "Data of this type is not supported."},
    {1784, "The supplied user buffer is not valid for the requested operation."},
    {1816, "Not enough quota is available to process this command."},
    {4319, "The device is not currently available."},
    {0xE0000204, "The requested device registry key does not exist."},
    {0xE0000206, "The specified class is not valid."},
    {0xE0000209, "The property passed in is not valid."},
    {0xE000020B, "The device instance does not exist in the hardware tree."},
    {0xE0000225, "The requested device interface is not present in the system."},
};

// Walks the table from the top and returns the first row that matches, so a second row with the
// same code would never be reached. The pointer is to a string literal and needs no freeing.
const char* TextOf(DWORD code) {
  for (const auto& m : kMessages)
    if (m.code == code) return m.text;
  // A null result means an unknown code. It cannot be confused with code 0, which has a row and a
  // text of its own.
  return nullptr;
}

// The message for a FormatMessage call, or nullptr with the last error set.
const char* Lookup(DWORD flags, DWORD code) {
  // Only the system table is served. The system flag must be set, and asking for a string or
  // module source as well is refused even then, because the source argument is not read by either
  // entry point.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const char* text = TextOf(code);
  // The error is set only on a miss, so a successful lookup leaves the caller's last error as it
  // was.
  if (!text) SetLastError(ERROR_MR_MID_NOT_FOUND);
  return text;
}

// Last step of both FormatMessage forms: puts the finished text in the caller's buffer or in a new
// block. Ch is the character type, and all sizes are in characters until they are multiplied by
// sizeof(Ch). Returns the length without the terminator, or 0 with the last error set.
template <class Ch>
DWORD Hand(DWORD flags, const std::basic_string<Ch>& text, Ch* buffer, DWORD size) {
  // The terminator is not counted here, which is why the size checks and copies below use length +
  // 1.
  const DWORD length = static_cast<DWORD>(text.size());
  // In this mode size is a minimum, not a limit. For code 5 the text is 17 characters plus CR LF,
  // so length is 19: size 0 gives a block of 20 characters, size 256 one of 256.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // The buffer argument is where the address of the new buffer goes.
    if (!buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Freed with LocalFree, as the layer's other handed-out blocks are.
    void* block = std::malloc(static_cast<std::size_t>(std::max(length + 1, size)) * sizeof(Ch));
    // Checked before the caller's pointer is written, so on failure that pointer keeps its old
    // value.
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    // c_str() ends in a terminator, so copying length + 1 characters brings it along.
    std::memcpy(block, text.c_str(), (length + 1) * sizeof(Ch));
    *reinterpret_cast<Ch**>(buffer) = static_cast<Ch*>(block);
    return length;
  }
  // The terminator must fit too. With the 19 characters of code 5, size 19 fails and size 20
  // succeeds. Nothing is written on failure, so the caller never gets a cut-off text.
  if (!buffer || size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (length + 1) * sizeof(Ch));
  return length;
}

}  // namespace

// The source, language and argument list are ignored: the text is English whatever language is
// asked for, and a %1 in it is handed out as it stands.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, va_list*) {
  const char* text = Lookup(flags, messageId);
  // Lookup has already set the last error, so it must not be overwritten here.
  if (!text) return 0;
  return Hand<char>(flags, std::string(text) + "\r\n", buffer, size);
}

// Shares the table and the rules of the narrow form; only the character type differs.
DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, wchar_t* buffer, DWORD size, va_list*) {
  const char* text = Lookup(flags, messageId);
  if (!text) return 0;
  // The text is widened before Hand sees it, so the length returned and the size compared are in
  // wide characters, not UTF-8 bytes.
  return Hand<wchar_t>(flags, win32::Utf8ToWide(std::string(text) + "\r\n"), buffer, size);
}
