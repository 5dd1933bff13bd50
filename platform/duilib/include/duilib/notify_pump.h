// CNotifyPump: hands notifications on to the pumps registered under a
// virtual window name (TNotifyUI::sVirtualWnd).
#pragma once

#include <map>
#include <string>

#include "duilib/notify.h"

namespace DuiLib {

class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  bool AddVirtualWnd(CDuiString strName, CNotifyPump* pObject);
  bool RemoveVirtualWnd(CDuiString strName);
  void NotifyPump(TNotifyUI& msg);
  bool LoopDispatch(TNotifyUI& msg);

 protected:
  std::map<std::wstring, CNotifyPump*> m_VirtualWndMap;
};

}  // namespace DuiLib
