// QV_Signal_Bar: one 40-pixel column of the signal-level strip: the value at
// the top of a box whose height follows the value, a base line and two
// footer labels.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_SignalRow.h"
#include "duilib/UIlib.h"

class QV_Signal_Bar : public CCst_HorizontalLayoutUI {
 public:
  static constexpr int kMinHeight = 20;
  static constexpr int kMaxHeight = 115;

  QV_Signal_Bar();
  ~QV_Signal_Bar() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The value range the strip found over its rows.
  void SetRange(int maximum, int minimum) {
    m_nMax = maximum;
    m_nMin = minimum;
  }
  // Shows a row: its value on top of a box of 20 to 115 pixels, scaled
  // between the range's ends, and its two footer texts.
  void SetValue(const QV_SignalRow& row);

  int GetBarHeight() const;
  DuiLib::CLabelUI* ValueLabel() const { return m_pValue; }
  DuiLib::CLabelUI* FooterLabel(int index) const { return index == 1 ? m_pFooter1 : m_pFooter2; }
  DuiLib::CControlUI* FillBox() const { return m_pFill; }

 private:
  CCst_VerticalLayoutUI* m_pColumn;
  CCst_VerticalLayoutUI* m_pFiller;
  CCst_VerticalLayoutUI* m_pArea;
  CCst_VerticalLayoutUI* m_pFill;
  CCst_VerticalLayoutUI* m_pFillFiller;
  CCst_VerticalLayoutUI* m_pBaseline;
  CCst_VerticalLayoutUI* m_pFooter;
  DuiLib::CLabelUI* m_pValue;
  DuiLib::CLabelUI* m_pBottom;
  DuiLib::CLabelUI* m_pFooter1;
  DuiLib::CLabelUI* m_pFooter2;
  int m_nMax = 0;
  int m_nMin = 0;
};
