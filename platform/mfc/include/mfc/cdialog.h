// Dialogs: CDialog / CDialogEx built from a dialog template registered by
// the program (there are no resource files), run modally by DoModal.
#pragma once

#include <string>
#include <vector>

#include "mfc/cwnd.h"

namespace mfc {

// A control of a dialog template, in dialog units.
struct DialogControl {
  int id = 0;
  std::wstring className;  // "Button", or any registered window class
  std::wstring text;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

// A dialog template: the dialog's style, size (dialog units), title, font
// and controls.
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::wstring title;
  std::wstring fontName;
  int fontPoints = 9;
  std::vector<DialogControl> controls;
};

// Makes a template known by its resource id (replacing an earlier one).
void RegisterDialogTemplate(UINT id, const DialogTemplate& tmpl);
// Dialog units to pixels for the template's font (the dialog's base units).
POINT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y);

}  // namespace mfc

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates the dialog from its template, runs it until EndDialog and
  // returns the result; -1 when the template is not registered or the
  // window cannot be made, IDABORT-free -1 also when WM_QUIT ends the loop.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT id, int code) override;

  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg void OnOKCommand() { OnOK(); }
  afx_msg void OnCancelCommand() { OnCancel(); }
  DECLARE_MESSAGE_MAP()

 private:
  bool CreateFromTemplate(HWND parent);
  int result_ = -1;
  bool continueModal_ = false;
  HWND lastFocus_ = nullptr;
};

class CDialogEx : public CDialog {
 public:
  explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

 protected:
  afx_msg void OnPaint() { Default(); }
};
