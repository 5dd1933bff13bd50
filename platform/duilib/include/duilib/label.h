// CLabelUI: a control that shows one text with a font, colours, alignment
// (DT_* text style), text padding, optional HTML markup and an automatic
// width that follows the text.
#pragma once

#include "duilib/control.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetText(LPCTSTR pstrText) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const;
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const;
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const;
  void SetFont(int index);
  int GetFont() const;
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const;
  void SetShowHtml(bool bShowHtml = true);
  bool GetAutoCalcWidth() const;
  virtual void SetAutoCalcWidth(bool bAutoCalcWidth);
  // True when the label shortens its one-line text with an ellipsis because
  // the text is wider than the label.
  bool IsTextCut();

  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // Width of the text in the label's font and style, plus the text padding.
  int MeasureTextWidth(SIZE szAvailable);

  DWORD m_dwTextColor;
  DWORD m_dwDisabledTextColor;
  int m_iFont;
  UINT m_uTextStyle;
  RECT m_rcTextPadding;
  bool m_bShowHtml;
  bool m_bAutoCalcWidth;
};

}  // namespace DuiLib
