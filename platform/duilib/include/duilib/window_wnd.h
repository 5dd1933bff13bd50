// CWindowWnd: an object that owns one window of the window layer. Create
// registers the class (or a superclass of an existing one) and routes every
// message of the window to the virtual HandleMessage; OnFinalMessage runs
// after the window's last message.
#pragma once

#include "duilib/dui_string.h"
#include "win32/types.h"

namespace DuiLib {

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const;
  operator HWND() const;

  bool RegisterWindowClass();
  bool RegisterSuperclass();

  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
              HMENU hMenu = nullptr);
  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = static_cast<int>(0x80000000u),
              int y = static_cast<int>(0x80000000u), int cx = static_cast<int>(0x80000000u),
              int cy = static_cast<int>(0x80000000u), HMENU hMenu = nullptr);
  HWND CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle = 0, DWORD dwExStyle = 0);
  // Takes over an existing window's messages (until Unsubclass).
  HWND Subclass(HWND hWnd);
  void Unsubclass();
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window and runs a message loop until it closes; its owner is
  // disabled meanwhile. Returns the code given to Close.
  UINT ShowModal();
  void Close(UINT nRet = 1);
  void CenterWindow();
  void SetIcon(UINT nRes);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ResizeClient(int cx = -1, int cy = -1);

  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual LPCTSTR GetSuperClassName() const;
  virtual UINT GetClassStyle() const;
  virtual void OnFinalMessage(HWND hWnd);

  static LRESULT CALLBACK WndProcThunk(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProcThunk(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd;
  using WindowProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
  WindowProc m_OldWndProc;
  bool m_bSubclassed;
};

}  // namespace DuiLib
