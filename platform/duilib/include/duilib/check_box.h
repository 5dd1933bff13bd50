// CCheckBoxUI: an option without a group that toggles on every click.
#pragma once

#include "duilib/option.h"

namespace DuiLib {

class CCheckBoxUI : public COptionUI {
 public:
  static CControlUI* CreateControl();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetCheck(bool bCheck, bool bTriggerEvent = true);
  bool GetCheck() const;
};

}  // namespace DuiLib
