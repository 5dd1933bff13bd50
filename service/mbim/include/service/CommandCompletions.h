// The completions of device-service operations, each matched to its waiting
// call by its kind and request id. A call registers while it issues the
// platform operation (under the table's lock, so a completion that arrives
// at once still finds it), then waits for its own completion only; the sink
// hands every completion in by request id. A completion nobody waits for (it
// came after its wait gave up, or was never asked for) is logged and
// dropped, never taken by another waiter.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "win32/types.h"

enum class CompletionKind { kOpenSession, kCloseSession, kQuery, kSet };

struct CompletionResult {
  HRESULT status = 0;
  std::vector<BYTE> data;  // at most kMaxAnswer bytes
};

class CommandCompletions {
 public:
  static constexpr std::size_t kMaxAnswer = 4096;

  // Runs `issue` (the platform call, which gives the request id) and, when
  // it succeeds, registers the request. Returns the call's result.
  HRESULT Issue(CompletionKind kind, const std::function<HRESULT(ULONG* requestId)>& issue, ULONG* requestId);
  // Waits for the request's completion: WAIT_OBJECT_0 with the result, or
  // WAIT_TIMEOUT. The request is forgotten either way.
  DWORD Wait(CompletionKind kind, ULONG requestId, DWORD timeoutMs, CompletionResult* result);
  // Hands a completion to its waiter. `beforeWake` runs (under the table's
  // lock) only when the waiter is found, before it wakes. False when nobody
  // waits for it.
  bool Complete(CompletionKind kind, ULONG requestId, HRESULT status, const BYTE* data, std::size_t size,
                const std::function<void()>& beforeWake = {});

 private:
  struct Slot {
    bool done = false;
    CompletionResult result;
  };
  std::mutex lock_;
  std::condition_variable cv_;
  std::map<std::pair<CompletionKind, ULONG>, Slot> waiting_;
};

extern CommandCompletions g_CommandCompletions;

const char* CompletionKindName(CompletionKind kind);
