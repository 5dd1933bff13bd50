/*
 * Runs compress jobs on background threads and keeps the handles of joined ones in a locked list
 * until a caller waits for them.
 */
#include "logs/PackThreads.h"

#include <mutex>

#include "logs/LogFiles.h"
#include "service/ServiceLog.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/threads.h"

namespace {

std::mutex g_packLock;
std::vector<HANDLE> g_packThreads;

DWORD PackThread(LPVOID arg) {
  auto* jobs = static_cast<std::vector<PackJob>*>(arg);
  for (const PackJob& job : *jobs) LogFiles::CompressFolderFiles(job.target, job.source, job.timeoutMs, job.type);
  delete jobs;
  return 0;
}

}  // namespace

void StartPackThread(std::vector<PackJob> jobs, bool joined) {
  // The thread outlives this call, so it gets its own heap copy; PackThread deletes it, or this
  // function does when no thread starts.
  auto* owned = new std::vector<PackJob>(std::move(jobs));
  HANDLE thread = CreateThread(nullptr, 0, PackThread, owned, 0, nullptr);
  if (!thread) {
    VyxLog("%s: pack thread create FAILED\n", "StartPackThread");
    delete owned;
    return;
  }
  if (!joined) {
    CloseHandle(thread);
    return;
  }
  std::lock_guard<std::mutex> lock(g_packLock);
  g_packThreads.push_back(thread);
}

bool JoinPackThreads(DWORD boundMs, HANDLE extra) {
  std::vector<HANDLE> threads;
  {
    std::lock_guard<std::mutex> lock(g_packLock);
    // Swapping the list out keeps the waits outside the lock and hands each thread to one caller.
    threads.swap(g_packThreads);
  }
  if (extra) threads.push_back(extra);
  // One deadline covers all threads: of 1000 ms, if the first takes 700, the next gets 300.
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  bool all = true;
  for (HANDLE t : threads) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    if (WaitForSingleObject(t, left) != WAIT_OBJECT_0) all = false;
    // The extra handle stays the caller's to close.
    if (t != extra) CloseHandle(t);
  }
  return all;
}
