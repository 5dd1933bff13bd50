// A serial port opened as a Win32 file object: a tty held for exclusive use,
// in raw mode, whose ReadFile and WriteFile follow the port's COMMTIMEOUTS
// and whose line settings are read and set as a DCB.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "wake_event.h"
#include "win32/comm.h"
#include "win32/detail/file_object.h"

namespace serial::detail {

class TtyDevice final : public win32::detail::FileObject {
 public:
  // Opens the tty at `path`; null with the last error set when it does not
  // exist or is no tty (ERROR_FILE_NOT_FOUND), is held by another opener in
  // any process of the host (ERROR_ACCESS_DENIED) or cannot be set up. A
  // WWAN port's character device is taken too: it has no line settings.
  static std::shared_ptr<TtyDevice> Open(const std::string& path);

  // `lineSettings` false: the device takes no terminal settings (a WWAN
  // port); the settings a caller sets are kept and reported as set, and
  // reading and writing go on as on a tty.
  explicit TtyDevice(int fd, std::string path, bool lineSettings = true);
  ~TtyDevice() override;
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  // A hang-up ends a read with the bytes got so far, or fails with
  // ERROR_DEVICE_NOT_CONNECTED when there are none.
  bool Read(void* buffer, DWORD size, DWORD* read) override;
  bool Write(const void* buffer, DWORD size, DWORD* written) override;
  int NativeFd() const override { return fd_; }

  bool GetState(DCB& out);
  bool SetState(const DCB& dcb);
  COMMTIMEOUTS Timeouts() const;
  void SetTimeouts(const COMMTIMEOUTS& timeouts);
  bool Purge(DWORD flags);
  bool Escape(DWORD function);
  bool QueueStatus(COMSTAT& status);
  bool ModemLines(DWORD& status);

  const std::string& path() const { return path_; }

 private:
  // Reads and drops what is waiting, without waiting.
  void DropWaitingInput();

  const int fd_;  // non-blocking; waits are made with poll
  const std::string path_;
  const bool lineSettings_;

  mutable std::mutex stateLock_;
  DCB dcb_;                  // the tty's settings at open, then as last set; guarded by stateLock_
  COMMTIMEOUTS timeouts_{};  // guarded by stateLock_

  // Reads and writes on one handle are taken one at a time, as Windows does
  // for synchronous handles; PurgeComm's abort flags wake the one waiting.
  std::mutex readLock_;
  std::mutex writeLock_;
  WakeEvent readAbort_;
  WakeEvent writeAbort_;
};

}  // namespace serial::detail
