// A thread's message queue. Posted messages (thread messages and, through the
// window layer, window messages) wait here in order; "sent work" is run by
// the owner thread inside GetMessage / PeekMessage before posted messages, as
// Windows runs cross-thread SendMessage calls. The window layer installs hooks
// for the messages Windows makes on demand (WM_TIMER, WM_PAINT).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "win32/detail/kernel_object.h"

namespace win32::detail {

class QueueHooks {
 public:
  virtual ~QueueHooks() = default;
  // Makes a timer or paint message for the calling thread if one is due and
  // matches the filter; removes it (resets the timer, validates) when asked.
  virtual bool Synthesize(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) = 0;
  // When the next timer falls due, if any.
  virtual std::optional<Clock::time_point> NextDeadline() = 0;
  // Whether a message for `hwnd` passes a window filter (the window itself or
  // one of its children).
  virtual bool MatchesWindow(HWND filter, HWND hwnd) { return filter == hwnd; }
};

class MessageQueue final : public KernelObject {
 public:
  static constexpr std::size_t kPostLimit = 10000;  // Windows' default quota

  explicit MessageQueue(DWORD ownerThread) : owner(ownerThread) {}

  // Signaled when something arrived since the owner last looked.
  bool IsSignaledLocked(DWORD) const override { return changes_ != seen_; }

  const DWORD owner;

  // All below are guarded by KernelLock.
  bool PostLocked(const MSG& msg);
  void AddSentWorkLocked(std::function<void()> work);
  void WakeLocked();
  void MarkSeenLocked() { seen_ = changes_; }
  std::uint64_t ChangesLocked() const { return changes_; }

  std::deque<MSG> posted;
  std::deque<std::function<void()>> sent;
  bool quit = false;
  int quitCode = 0;
  std::shared_ptr<QueueHooks> hooks;

 private:
  std::uint64_t changes_ = 0;
  std::uint64_t seen_ = 0;
};

// Posts to a thread's queue; false when the thread has no queue or it is full.
bool PostToThread(DWORD threadId, const MSG& msg);
// Queues work to run on a thread inside its message retrieval; false when the
// thread has no queue.
bool PostSentWork(DWORD threadId, std::function<void()> work);
// Runs the calling thread's pending sent work (a thread waiting for its own
// cross-thread send keeps serving others' sends this way).
void RunSentWork();
// Makes a thread's blocked GetMessage look at its hooks again.
void WakeThread(DWORD threadId);
// Installs the calling thread's hooks (once; later calls return the first).
std::shared_ptr<QueueHooks> InstallQueueHooks(std::shared_ptr<QueueHooks> hooks);

}  // namespace win32::detail
