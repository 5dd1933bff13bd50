/*
 * Wraps an unnamed mutex that starts unowned; the thread that locks it must also unlock it.
 */
#include "app/MutLocker.h"

#include "win32/handles.h"
#include "win32/sync.h"

CMutLocker::CMutLocker() : mutex_(CreateMutexW(nullptr, FALSE, nullptr)) {}

CMutLocker::~CMutLocker() {
  if (mutex_) CloseHandle(mutex_);
}

void CMutLocker::Lock() { WaitForSingleObject(mutex_, INFINITE); }

void CMutLocker::Unlock() { ReleaseMutex(mutex_); }
