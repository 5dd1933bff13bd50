/*
 * Matches asynchronous answers to the calls that asked for them, by kind and request ID. Issue()
 * starts a call and opens a slot, Wait() sleeps until the slot is done or time runs out, and
 * Complete() fills it from the thread that delivers the answer. All three share one lock, and
 * Wait() removes the slot, so a later answer is dropped.
 */
#include "service/CommandCompletions.h"

#include <algorithm>
#include <chrono>

#include "service/ServiceLog.h"
#include "win32/errors.h"
#include "win32/sync.h"

CommandCompletions g_CommandCompletions;

const char* CompletionKindName(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::kOpenSession: return "OpenCommandSession";
    case CompletionKind::kCloseSession: return "CloseCommandSession";
    case CompletionKind::kQuery: return "QueryCommand";
    case CompletionKind::kSet: return "SetCommand";
  }
  return "?";
}

HRESULT CommandCompletions::Issue(CompletionKind kind, const std::function<HRESULT(ULONG*)>& issue,
                                  ULONG* requestId) {
  // Held across the call so that an answer arriving on another thread cannot look for its slot
  // before it exists.
  std::lock_guard<std::mutex> lock(lock_);
  ULONG id = 0;
  const HRESULT hr = issue(&id);
  if (requestId) *requestId = id;
  if (hr == S_OK || hr == E_PENDING) waiting_[{kind, id}] = Slot{};
  return hr;
}

DWORD CommandCompletions::Wait(CompletionKind kind, ULONG requestId, DWORD timeoutMs, CompletionResult* result) {
  std::unique_lock<std::mutex> lock(lock_);
  const auto key = std::make_pair(kind, requestId);
  auto done = [&] {
    auto it = waiting_.find(key);
    // A missing slot ends the wait at once, and the caller gets WAIT_TIMEOUT without sleeping.
    return it == waiting_.end() || it->second.done;
  };
  bool finished;
  if (timeoutMs == INFINITE)
    finished = (cv_.wait(lock, done), true);
  else
    finished = cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  auto it = waiting_.find(key);
  if (it == waiting_.end()) return WAIT_TIMEOUT;
  const bool completed = finished && it->second.done;
  if (completed && result) *result = std::move(it->second.result);
  waiting_.erase(it);
  return completed ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool CommandCompletions::Complete(CompletionKind kind, ULONG requestId, HRESULT status, const BYTE* data,
                                  std::size_t size, const std::function<void()>& beforeWake) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = waiting_.find({kind, requestId});
    if (it == waiting_.end() || it->second.done) {
      VyxLog("\t %s completion for requestID=%lu came with nobody waiting: dropped\n", CompletionKindName(kind),
             static_cast<unsigned long>(requestId));
      return false;
    }
    // Runs under lock_, which is not recursive, so the hook must not call back into this object.
    if (beforeWake) beforeWake();
    it->second.result.status = status;
    // Longer answers are cut to kMaxAnswer bytes.
    if (data && size) it->second.result.data.assign(data, data + std::min(size, kMaxAnswer));
    it->second.done = true;
  }
  // Woken after the lock is free: a waiter woken while it is held would
  // only go to sleep again on the lock.
  cv_.notify_all();
  return true;
}
