// The few window-layer calls the kit makes, in one place: invalidation,
// timers, posted messages, capture, focus, key state, client size and the
// cursor. Without a window (hwnd null) each is a no-op, so trees can be
// built, laid out and painted off-screen.
#pragma once

#include <functional>

#include "win32/cursor.h"
#include "win32/input.h"
#include "win32/types.h"
#include "win32/window_messages.h"

namespace DuiLib::bridge {

// True when the window layer is linked in (real windows can exist).
bool HasWindows();
void Invalidate(HWND hwnd, const RECT* rc);
bool StartTimer(HWND hwnd, UINT_PTR id, UINT elapse);
void StopTimer(HWND hwnd, UINT_PTR id);
bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void Capture(HWND hwnd);
void Release();
void Focus(HWND hwnd);
HWND Focused();
bool KeyDown(int vk);
bool ClientRect(HWND hwnd, RECT* rc);
void Resize(HWND hwnd, int cx, int cy);
POINT ScreenToClientPoint(HWND hwnd, POINT pt);
POINT ClientToScreenPoint(HWND hwnd, POINT pt);
void ShowCursor(LPCWSTR idc);
void TrackLeave(HWND hwnd);
// The kit's tooltip for the paint window `owner`: shows `text` at a screen
// point, in the tooltip window `tip` or, when it is null, in a new one; returns
// the tooltip window (null without a window layer).
HWND ShowTip(HWND owner, HWND tip, const wchar_t* text, POINT screenAt);
void HideTip(HWND tip);
void DestroyTip(HWND tip);
// Runs paint(dc, rcPaint) between BeginPaint and EndPaint; false without a
// window layer.
bool PaintWindow(HWND hwnd, const std::function<void(HDC, const RECT&)>& paint);
// One turn of a message loop: false on WM_QUIT.
bool PumpOne(const std::function<bool(MSG&)>& preTranslate);

}  // namespace DuiLib::bridge
