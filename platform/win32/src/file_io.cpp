/*
 * Opens files and devices as handles and carries out reads, writes, seeks, size queries and device
 * controls on them. CreateFileW first offers a name to the registered devices, then refuses
 * leftover device names, and only then opens a native file. The other functions turn the handle
 * back into its FileObject through FileOf; those that need a descriptor ask it for one and fail
 * when it has none. Transfers run within the call, and Complete then writes their outcome into the
 * OVERLAPPED, from which GetOverlappedResult later reads it.
 */
#include "win32/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>

#include "file_errors.h"
#include "native_file.h"
#include "win32/detail/file_object.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/sync.h"
#include "win32/text.h"

using namespace win32::detail;

namespace {

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// Names that Windows opens as devices rather than files: the device namespace
// ("\\.\COM7"), device-interface paths ("\\?\usb#..."), and COMn / LPTn. When no
// layer has claimed such a name it does not exist; it must never become a file
// of that name in the current folder.
bool IsDeviceName(std::wstring_view name) {
  // Some results: "\\?\C:\a.txt" is a file because a drive letter follows the prefix, "COM7:" and
  // "lpt1" are devices, and "COM", "COMX" and "COM7.txt" are ordinary names.
  if (name.starts_with(L"\\\\.\\")) return true;
  if (name.starts_with(L"\\\\?\\")) {
    const std::wstring_view rest = name.substr(4);
    const bool drivePath = rest.size() >= 2 && std::iswalpha(rest[0]) && rest[1] == L':';
    return !drivePath;
  }
  std::wstring_view base = name;
  if (base.ends_with(L':')) base.remove_suffix(1);
  if (base.size() < 4) return false;
  const std::wstring_view prefix = base.substr(0, 3);
  if (!EqualsNoCase(prefix, L"COM") && !EqualsNoCase(prefix, L"LPT")) return false;
  for (wchar_t c : base.substr(3))
    if (c < L'0' || c > L'9') return false;
  return true;
}

int OpenNoIntr(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    // A signal can interrupt an open that blocks, for instance on a FIFO, so EINTR means trying
    // again and not failure.
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

std::shared_ptr<FileObject> FileOf(HANDLE h) {
  // The shared pointer keeps the object alive for the rest of the caller's work, even if the
  // handle is closed meanwhile on another thread.
  auto f = LookupHandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Records the outcome of a transfer in its OVERLAPPED, when one was given,
// and sets the OVERLAPPED's event after a success.
BOOL Complete(LPOVERLAPPED ov, bool ok, DWORD count) {
  if (!ov) return ok ? TRUE : FALSE;
  // The error is read before SetEvent, which may change it, and is set again at the end. Without
  // an OVERLAPPED the last error stays as the transfer left it.
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  ov->Internal = error;
  ov->InternalHigh = count;
  if (ok && ov->hEvent) SetEvent(ov->hEvent);
  SetLastError(error);
  return ok ? TRUE : FALSE;
}

std::uint64_t OffsetOf(const OVERLAPPED* ov) {
  return (static_cast<std::uint64_t>(ov->OffsetHigh) << 32) | ov->Offset;
}

int NativeFdOf(HANDLE h) {
  auto f = FileOf(h);
  if (!f) return -1;
  const int fd = f->NativeFd();
  // The handle is valid here but its object has no descriptor, so the error differs from the one
  // FileOf sets for a bad handle.
  if (fd < 0) SetLastError(ERROR_INVALID_FUNCTION);
  return fd;
}

// Moves the file position; `position` receives the new one.
bool Seek(HANDLE h, long long distance, DWORD method, long long* position) {
  auto f = FileOf(h);
  if (!f) return false;
  const int fd = f->NativeFd();
  if (fd < 0) return FailWith(ERROR_INVALID_FUNCTION);
  long long base = 0;
  switch (method) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT:
      // Pipes and the like have no position: lseek fails with ESPIPE, which maps to
      // ERROR_INVALID_FUNCTION.
      base = ::lseek(fd, 0, SEEK_CUR);
      if (base < 0) return FailWithErrno(errno);
      break;
    case FILE_END: {
      struct stat st {};
      if (::fstat(fd, &st) != 0) return FailWithErrno(errno);
      if (!S_ISREG(st.st_mode)) return FailWith(ERROR_INVALID_FUNCTION);
      base = st.st_size;
      break;
    }
    default:
      return FailWith(ERROR_INVALID_PARAMETER);
  }
  // With a file of 10 bytes, FILE_END and a distance of -20 would lead to -10. It is refused
  // before lseek, so the position stays where it was.
  if ((distance < 0 && base + distance < 0)) return FailWith(ERROR_NEGATIVE_SEEK);
  // A target past the end is allowed and does not change the file's size.
  const off_t result = ::lseek(fd, static_cast<off_t>(base + distance), SEEK_SET);
  if (result < 0) return FailWithErrno(errno);
  *position = result;
  return true;
}

bool SizeOf(HANDLE h, long long* size) {
  const int fd = NativeFdOf(h);
  if (fd < 0) return false;
  struct stat st {};
  // What is not a regular file, such as a pipe or a folder, reports a size of 0 and not an error.
  if (::fstat(fd, &st) != 0) return FailWithErrno(errno);
  *size = S_ISREG(st.st_mode) ? st.st_size : 0;
  return true;
}

}  // namespace

// The three unnamed parameters, the share mode, the security attributes and the template file,
// have no effect here.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
  if (!fileName || !*fileName) return FailHandle(ERROR_PATH_NOT_FOUND);

  bool claimed = false;
  // This comes before the IsDeviceName test, which would refuse the very names a device claims.
  // `claimed` separates a name no device wants from a claimed one whose open failed.
  if (auto device = OpenRegisteredDevice(fileName, access, flags, &claimed); claimed) {
    if (!device) return INVALID_HANDLE_VALUE;  // the opener set the error
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(device));
  }
  if (IsDeviceName(fileName)) return FailHandle(ERROR_FILE_NOT_FOUND);

  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  const bool wantRead = access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
  const bool fullWrite = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
  // Append access alone counts as writing but not as full writing, a difference that selects
  // O_APPEND further down.
  const bool wantWrite = fullWrite || (access & FILE_APPEND_DATA);
  if (disposition == TRUNCATE_EXISTING && !wantWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  const std::string native = win32::host::ToNative(std::wstring_view(fileName));
  struct stat st {};
  const bool exists = ::stat(native.c_str(), &st) == 0;
  // An early answer only. Another process may still create the file after this stat, which is why
  // the CREATE_NEW case also opens with O_EXCL.
  if (exists && disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
  if (exists && S_ISDIR(st.st_mode)) {
    // A folder opens only for its times and attributes, with backup semantics.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || wantWrite || disposition == CREATE_ALWAYS ||
        disposition == TRUNCATE_EXISTING)
      return FailHandle(ERROR_ACCESS_DENIED);
    const int fd = OpenNoIntr(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return FailHandle(win32::detail::Win32ErrorFromErrno(errno, native));
    // CREATE_NEW, CREATE_ALWAYS and TRUNCATE_EXISTING have been refused by now, so just
    // OPEN_EXISTING and OPEN_ALWAYS arrive here.
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return InsertHandle(std::make_shared<NativeFile>(fd, false, false));
  }
  // A read-only file cannot be written, replaced or truncated.
  const bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // The mode bits are tested here because the kernel lets a privileged process write in spite of
  // them. Opening for reading alone remains possible.
  if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) && (wantWrite || replaces))
    return FailHandle(ERROR_ACCESS_DENIED);

  // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps an opened
  // terminal from becoming the controlling one.
  int base = O_CLOEXEC | O_NOCTTY;
  base |= wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
  // O_APPEND makes the kernel put each write at the current end of the file, whatever the file
  // position.
  if (wantWrite && !fullWrite) base |= O_APPEND;
  // The mode, less the umask, applies to a file created by this call. A new file with 0444 can
  // still be written through this descriptor, since permissions are checked when a file is opened.
  const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  int fd = -1;
  bool existed = false;
  switch (disposition) {
    case CREATE_NEW:
      fd = OpenNoIntr(native, base | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST) return FailHandle(ERROR_FILE_EXISTS);
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Created here, or opened as it was: the two outcomes report differently,
      // so tell them apart without a race against a concurrent creator.
      for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = OpenNoIntr(native, base | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) break;
        // The name existed a moment ago, so it is opened without O_CREAT. ENOENT now means that it
        // was deleted in between, and the next round tries to create it again; after eight rounds
        // the last error is reported.
        fd = OpenNoIntr(native, base | (disposition == CREATE_ALWAYS ? O_TRUNC : 0), 0);
        if (fd >= 0) existed = true;
        else if (errno != ENOENT) break;
      }
      break;
    case OPEN_EXISTING:
      fd = OpenNoIntr(native, base, 0);
      break;
    case TRUNCATE_EXISTING:
      fd = OpenNoIntr(native, base | O_TRUNC, 0);
      break;
  }
  if (fd < 0) return FailHandle(win32::detail::Win32ErrorFromErrno(errno, native));

  struct stat opened {};
  // The name may have become a folder since the first stat, and a read-only open of a folder
  // succeeds, so the opened descriptor is checked itself.
  if (::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
    ::close(fd);
    return FailHandle(ERROR_ACCESS_DENIED);
  }
  // The last error matters on success too: it is how a caller of CREATE_ALWAYS or OPEN_ALWAYS
  // learns that the file was already there.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return InsertHandle(std::make_shared<NativeFile>(fd, wantRead, wantWrite));
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  if (!fileName) return FailHandle(ERROR_PATH_NOT_FOUND);
  const std::wstring wide = win32::Utf8ToWide(fileName);
  return CreateFileW(wide.c_str(), access, share, sa, disposition, flags, templateFile);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED ov) {
  if (bytesRead) *bytesRead = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  // A null buffer is accepted for a transfer of zero bytes. The count needs somewhere to go,
  // either `bytesRead` or the OVERLAPPED.
  if ((!buffer && bytesToRead) || (!bytesRead && !ov)) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD count = 0;
  bool ok;
  auto* native = dynamic_cast<NativeFile*>(f.get());
  // The OVERLAPPED's offset is used for seekable native files. Pipes and devices have no offsets,
  // so they read in sequence and the OVERLAPPED just receives the outcome.
  if (ov && native && native->Seekable()) {
    ok = native->ReadAt(OffsetOf(ov), buffer, bytesToRead, &count);
  } else {
    ok = f->Read(buffer, bytesToRead, &count);
  }
  // The count is handed over after a failure as well, so whatever the object reported in it is not
  // lost.
  if (bytesRead) *bytesRead = count;
  return Complete(ov, ok, count);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED ov) {
  if (bytesWritten) *bytesWritten = 0;
  auto f = FileOf(file);
  if (!f) return FALSE;
  if ((!buffer && bytesToWrite) || (!bytesWritten && !ov)) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD count = 0;
  bool ok;
  auto* native = dynamic_cast<NativeFile*>(f.get());
  // The same choice as in ReadFile: an explicit offset where the file can seek, otherwise a write
  // in sequence.
  if (ov && native && native->Seekable()) {
    ok = native->WriteAt(OffsetOf(ov), buffer, bytesToWrite, &count);
  } else {
    ok = f->Write(buffer, bytesToWrite, &count);
  }
  if (bytesWritten) *bytesWritten = count;
  return Complete(ov, ok, count);
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  return f->Flush() ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  long long move = distance;
  // Without a high half, `distance` is a signed 32-bit move. With one, it is merely the low 32
  // bits: high 0 and distance -1 move by 4294967295, while high -1 and distance -10 move by -10.
  if (distanceHigh)
    move = static_cast<long long>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                  static_cast<DWORD>(distance));
  long long position = 0;
  if (!Seek(file, move, moveMethod, &position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  // INVALID_SET_FILE_POINTER can be a valid low half; a cleared error says so.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  long long position = 0;
  // `newPosition` is left untouched when the seek fails.
  if (!Seek(file, distance.QuadPart, moveMethod, &position)) return FALSE;
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  long long size = 0;
  if (!SizeOf(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size) >> 32);
  // A file of 4294967295 bytes has a low half equal to INVALID_FILE_SIZE, and the cleared error
  // shows that the call succeeded.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  if (!size) return FailWith(ERROR_INVALID_PARAMETER);
  long long value = 0;
  if (!SizeOf(file, &value)) return FALSE;
  size->QuadPart = value;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  const int fd = NativeFdOf(file);
  if (fd < 0) return FALSE;
  // The file is cut at the current position, or extended with zero bytes when the position lies
  // past its end.
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return FailWithErrno(errno);
  // ftruncate gives EINVAL or EBADF for a descriptor not open for writing. Both are turned into
  // EACCES, so the caller sees ERROR_ACCESS_DENIED instead of a bad parameter or handle.
  if (::ftruncate(fd, position) != 0) return FailWithErrno(errno == EINVAL || errno == EBADF ? EACCES : errno);
  return TRUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned, LPOVERLAPPED ov) {
  if (bytesReturned) *bytesReturned = 0;
  auto f = FileOf(device);
  if (!f) return FALSE;
  if (!bytesReturned && !ov) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD count = 0;
  // The buffers and their sizes go to the object unchecked, so each IoControl must validate them
  // for its own codes.
  const bool ok = f->IoControl(code, in, inSize, out, outSize, &count);
  if (bytesReturned) *bytesReturned = count;
  return Complete(ov, ok, count);
}

// Nothing is waited for, and the unnamed wait flag has no effect: Complete stored the error and
// the count before the transfer call returned. The count is copied out even when the stored
// outcome is a failure.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED ov, LPDWORD bytesTransferred, BOOL) {
  if (!FileOf(file)) return FALSE;
  if (!ov || !bytesTransferred) return FailWith(ERROR_INVALID_PARAMETER);
  *bytesTransferred = static_cast<DWORD>(ov->InternalHigh);
  if (ov->Internal != ERROR_SUCCESS) return FailWith(static_cast<DWORD>(ov->Internal));
  return TRUE;
}

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED) {
  if (!FileOf(file)) return FALSE;
  // By the time a transfer call returns its outcome is already recorded, so a valid handle gets
  // the answer that no request was found to cancel.
  return FailWith(ERROR_NOT_FOUND);
}
