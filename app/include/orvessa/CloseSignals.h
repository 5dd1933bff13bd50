// SIGINT and SIGTERM as a close request: while an instance lives, either
// signal posts WM_SYSCOMMAND SC_CLOSE to its window, so that Ctrl-C at the
// terminal or a `kill` runs the same close sequence as the close button.
#pragma once

#include <thread>

#include "win32/types.h"

class CCloseSignals {
 public:
  explicit CCloseSignals(HWND window);  // installs the handlers
  ~CCloseSignals();                     // puts the default handlers back
  CCloseSignals(const CCloseSignals&) = delete;
  CCloseSignals& operator=(const CCloseSignals&) = delete;

 private:
  void Watch();

  HWND m_hWnd;
  int m_readFd = -1;
  int m_stopFd[2] = {-1, -1};
  std::thread m_watcher;
};
