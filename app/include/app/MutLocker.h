// IMyLock: an abstract lock; CMutLocker: one over an unnamed Win32 mutex.
#pragma once

#include "win32/types.h"

class IMyLock {
 public:
  virtual ~IMyLock() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class CMutLocker : public IMyLock {
 public:
  CMutLocker();
  ~CMutLocker() override;
  CMutLocker(const CMutLocker&) = delete;
  CMutLocker& operator=(const CMutLocker&) = delete;

  // Waits for the mutex without a time limit.
  void Lock() override;
  void Unlock() override;

 private:
  HANDLE mutex_ = nullptr;
};
