// COrvessaDlg: the host dialog, the program's only top-level window. It runs
// the modal message loop the whole program lives in, carries the main window
// as a child over its whole client area, forwards keyboard and clipboard
// messages to it and shows the message boxes the workers ask for.
#pragma once

#include <memory>

#include "mfc/afx.h"
#include "orvessa/CloseSignals.h"
#include "orvessa/DuiFrameWnd.h"

class COrvessaDlg : public CDialogEx {
 public:
  static constexpr UINT IDD = 102;

  explicit COrvessaDlg(CWnd* parent = nullptr);

  CDuiFrameWnd& MainWindow() { return m_duiFrame; }
  void SetAppIcon(HICON icon) { m_hIcon = icon; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
  afx_msg void OnOkCommand() {}
  afx_msg LRESULT OnModalMessageBox(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  HICON m_hIcon = nullptr;
  CDuiFrameWnd m_duiFrame;
  // Ctrl-C and SIGTERM close the dialog as its close button does.
  std::unique_ptr<CCloseSignals> m_closeSignals;
};

// Makes dialog template 102 known (done once, before the dialog runs).
void RegisterHostDialogTemplate();
