#include "orvessa/OrvessaDlg.h"

void RegisterHostDialogTemplate() {
  mfc::DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_FIXEDSYS;
  t.exStyle = WS_EX_APPWINDOW;
  t.cx = 320;
  t.cy = 200;
  t.fontName = L"MS Shell Dlg";
  t.fontPoints = 9;
  // The two buttons of a default dialog. They lie under the main window and
  // are never seen: no Tab stops, disabled so that neither the dialog nor a
  // click gives them the focus, and clipped by the main window above them.
  constexpr DWORD kHidden = WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS;
  t.controls = {{IDOK, L"Button", L"OK", kHidden | BS_DEFPUSHBUTTON, 209, 179, 50, 14},
                {IDCANCEL, L"Button", L"Cancel", kHidden, 263, 179, 50, 14}};
  mfc::RegisterDialogTemplate(COrvessaDlg::IDD, t);
}
