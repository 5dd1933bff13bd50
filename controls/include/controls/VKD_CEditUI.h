// VKD_CEditUI: the kit's single-line edit with numeric stepping: Up and Down
// add or take one from the number it holds, and in an edit marked as a value
// edit ("edit_tx_or_val" 1) the wheel steps it too. Each step, and Return
// being released, reaches the edit's parents as an event of its own.
#pragma once

#include "duilib/UIlib.h"

namespace DuiLib {

// Event types an edit sends up the control tree (beside the kit's).
enum : int {
  CST_EVENT_RETURN_UP = 600,
  CST_EVENT_WHEEL_STEP = 650,
  CST_EVENT_KEY_STEP = 652,
};

class VKD_CEditUI : public CEditUI {
 public:
  static constexpr WPARAM kStepUp = 38;    // the Up key's code
  static constexpr WPARAM kStepDown = 40;  // the Down key's code

  ~VKD_CEditUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  SIZE EstimateSize(SIZE szAvailable) override;

  bool IsValueEdit() const { return m_bValueEdit; }
  // Adds `delta` to the text's leading integer (0 when there is none) and
  // shows the result.
  void StepValue(int delta);

 protected:
  // Hands an event of the edit's own to its DoEvent, as the edit window does.
  void SendOwnEvent(int type, WPARAM wParam, CControlUI* sender);

  bool m_bValueEdit = false;
};

}  // namespace DuiLib
