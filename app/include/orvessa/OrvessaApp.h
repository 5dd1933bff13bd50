// COrvessaApp: the application object. Its InitInstance runs the host dialog
// modally and returns FALSE, so the program ends when the dialog ends.
#pragma once

#include "mfc/afx.h"

class COrvessaApp : public CWinApp {
 public:
  COrvessaApp();
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
