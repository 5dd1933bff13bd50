// Per-thread message queues: thread messages carry (message, wParam, lParam)
// exactly; heap objects passed in them belong to the receiver. Window
// messages use the same queues (win32/window.h).
#pragma once

#include "win32/types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;

// Fails with ERROR_INVALID_THREAD_ID when the thread does not exist and with
// ERROR_NOT_ENOUGH_QUOTA when its queue holds 10000 messages.
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
inline BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageW(threadId, msg, wParam, lParam);
}

// hwnd null: any message of the thread; (HWND)-1: thread messages only;
// otherwise that window's (and its children's) messages. A zero range takes
// every message.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT removeFlags);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT removeFlags);
inline BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT removeFlags) {
  return PeekMessageW(msg, hwnd, minMsg, maxMsg, removeFlags);
}
// Blocks until a message arrives; returns 0 for WM_QUIT, -1 on error.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg);
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg);
inline BOOL GetMessage(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg) {
  return GetMessageW(msg, hwnd, minMsg, maxMsg);
}
void PostQuitMessage(int exitCode);
BOOL WaitMessage();

// Waits for the handles or for new input in the calling thread's queue
// (result WAIT_OBJECT_0 + count).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);
