#include "orvessa/OrvessaDlg.h"

void RegisterHostDialogTemplate() {
  mfc::DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_FIXEDSYS;
  t.exStyle = WS_EX_APPWINDOW;
  t.cx = 320;
  t.cy = 200;
  t.fontName = L"MS Shell Dlg";
  t.fontPoints = 9;
  // The two buttons of a default dialog; they lie under the main window.
  t.controls = {{IDOK, L"Button", L"OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 209, 179, 50, 14},
                {IDCANCEL, L"Button", L"Cancel", WS_TABSTOP | WS_VISIBLE, 263, 179, 50, 14}};
  mfc::RegisterDialogTemplate(COrvessaDlg::IDD, t);
}
