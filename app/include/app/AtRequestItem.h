// CAtRequestItem: one AT command on its way from a page to the module and its
// reply on the way back. A value type: every queue keeps its own copies.
#pragma once

#include "mfc/cstring.h"

class CAtRequestItem {
 public:
  CAtRequestItem() = default;

  int m_nPageId = 0;          // page that asked (10000: the AT console)
  int m_nCmdIndex = 0;        // the page's own number for the request; passed through
  CStringW m_strCommand;      // the command; every push appends "\r\n"
  CStringW m_strFilePath;     // empty, or a file sent after the module's ">" prompt
  CStringW m_strResponse;     // the reply, written by the worker that sent the command
  void* m_pContext = nullptr;  // carried along, never read by the engine
  CStringA m_strText1;        // NMEA text gathered on the GNSS port
  CStringA m_strText2;        // tag of a tagged request
  int m_nTrailingValue = 0;   // carried along, never read by the engine
};
