// CCst_Option_BKUI: a two-state button that lists and bars build in code. A
// button down switches it between its green "on" and grey "off" looks; it
// raises nothing, its owner reads the on flag.
#pragma once

#include "controls/CCst_ButtonUI.h"

class CCst_Option_BKUI : public CCst_ButtonUI {
 public:
  CCst_Option_BKUI();
  ~CCst_Option_BKUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  void SetOn();
  void SetOff();
  bool IsOn() const { return m_bOn != 0; }
  // A button whose owner must not let the user switch it keeps its state
  // under clicks; SetOn and SetOff still work.
  void SetToggleEnabled(bool enabled) { m_bToggleEnabled = enabled ? 1 : 0; }
  bool IsToggleEnabled() const { return m_bToggleEnabled != 0; }
  // The background of the "off" look, for owners that show their buttons
  // on a background of their own; applied by the next SetOff.
  void SetOffBkColor(LPCTSTR colour) { m_sOffBkColor = colour; }

 private:
  void ApplyLook(const DuiLib::CDuiString& border, const DuiLib::CDuiString& borderColor,
                 const DuiLib::CDuiString& background);

  DuiLib::CDuiString m_sOnBorderSize;
  DuiLib::CDuiString m_sOnBorderColor;
  DuiLib::CDuiString m_sOnBkColor;
  DuiLib::CDuiString m_sOffBorderSize;
  DuiLib::CDuiString m_sOffBorderColor;
  DuiLib::CDuiString m_sOffBkColor;
  int m_bOn;
  int m_bToggleEnabled;
};
