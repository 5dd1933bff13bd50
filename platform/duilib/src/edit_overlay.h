// CEditWnd: the native edit window a CEditUI lays over itself while it has
// the focus, so that typed text goes to a real window (and not twice through
// the paint window). It closes itself when it loses the focus.
#pragma once

#include <string>

#include "duilib/window_wnd.h"

namespace DuiLib {

class CEditUI;

class CEditWnd : public CWindowWnd {
 public:
  explicit CEditWnd(CEditUI* owner) : m_pOwner(owner) {}
  ~CEditWnd() override;
  bool Open();
  void Detach() { m_pOwner = nullptr; }
  RECT CalPos() const;
  void SetTextQuietly(const std::wstring& text);

  LPCTSTR GetWindowClassName() const override { return L"KitEditWnd"; }
  LPCTSTR GetSuperClassName() const override { return L"Edit"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  CEditUI* m_pOwner;
  HBRUSH m_hBkBrush = nullptr;
  DWORD m_dwBrushColor = 0;
  bool m_bQuiet = false;
};

}  // namespace DuiLib
