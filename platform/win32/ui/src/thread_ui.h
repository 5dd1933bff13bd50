// The UI state of one thread that owns windows: its raw input (from the
// display or from tests) and the hooks through which its message retrieval
// makes input, paint and timer messages on demand, as Windows does.
#pragma once

#include "window_internal.h"

namespace win32::ui {

class ThreadUi final : public win32::detail::QueueHooks {
 public:
  explicit ThreadUi(DWORD thread) : thread_(thread) {}

  bool Synthesize(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove) override;
  std::optional<win32::detail::Clock::time_point> NextDeadline() override;
  bool MatchesWindow(HWND filter, HWND hwnd) override;

  DWORD thread() const { return thread_; }

  // Guarded by WindowLock.
  std::deque<RawInput> input;

 private:
  enum class Step { kMessage, kConsumed, kNone };
  Step NextInput(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);
  Step MouseInput(const RawInput& ev, MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);
  Step KeyInput(const RawInput& ev, MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);
  void InternalInput(const RawInput& ev);
  bool Hover(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);
  bool Paint(MSG& out, HWND filter, UINT minMsg, UINT maxMsg);
  bool TimerMessage(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove);

  const DWORD thread_;
};

std::shared_ptr<ThreadUi> ThreadUiOfLocked(DWORD thread);

// The characters a retrieved key message types when the display said so
// (X11 keyboard layouts); TranslateMessage falls back to the key code.
bool TakeTypedText(const MSG& keyMsg, std::wstring& text);

}  // namespace win32::ui
