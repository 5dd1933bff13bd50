/*
 * Draws one bar of a chart: a filled area whose height follows the row's value, with the value's
 * text inside it and two more texts in a footer below. SetValue places the number within m_nMin to
 * m_nMax, so the range must be set first. DoInit gives the area a starting height, so it must run
 * before SetValue.
 */
#include "controls/QV_Signal_Bar.h"

#include <algorithm>
#include <cwchar>

using namespace DuiLib;

namespace {

// The decimal integer at the start of a text; 0 when there is none.
int ValueOf(const CStringW& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

QV_Signal_Bar::QV_Signal_Bar()
    : m_pColumn(new CCst_VerticalLayoutUI),
      m_pFiller(new CCst_VerticalLayoutUI),
      m_pArea(new CCst_VerticalLayoutUI),
      m_pFill(new CCst_VerticalLayoutUI),
      m_pFillFiller(new CCst_VerticalLayoutUI),
      m_pBaseline(new CCst_VerticalLayoutUI),
      m_pFooter(new CCst_VerticalLayoutUI),
      m_pValue(new CLabelUI),
      m_pBottom(new CLabelUI),
      m_pFooter1(new CLabelUI),
      m_pFooter2(new CLabelUI) {
  SetFixedWidth(40);
  Add(m_pColumn);
  // The filler is given no height, so it takes the space left over and keeps the area standing on
  // the baseline.
  m_pColumn->Add(m_pFiller);
  m_pColumn->Add(m_pArea);
  m_pColumn->Add(m_pBaseline);
  m_pColumn->Add(m_pFooter);
  m_pArea->Add(m_pFill);
  m_pFill->Add(m_pValue);
  m_pFill->Add(m_pFillFiller);
  m_pFill->Add(m_pBottom);
  m_pFooter->Add(m_pFooter1);
  m_pFooter->Add(m_pFooter2);
}

QV_Signal_Bar::~QV_Signal_Bar() = default;

LPCTSTR QV_Signal_Bar::GetClass() const { return L"QV_Signal_Bar"; }

LPVOID QV_Signal_Bar::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_Signal_Bar") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void QV_Signal_Bar::DoInit() {
  m_pColumn->SetAttribute(L"bkcolor", L"#FF333333");
  m_pBaseline->SetAttribute(L"height", L"1");
  m_pBaseline->SetAttribute(L"bordersize", L"0,1,0,0");
  m_pBaseline->SetAttribute(L"bordercolor", L"#FFAAAAAA");
  m_pBaseline->SetAttribute(L"bkcolor", L"#FFAAAAAA");
  m_pArea->SetAttribute(L"inset", L"6,2,6,0");
  m_pArea->SetAttribute(L"height", L"80");
  m_pFooter->SetAttribute(L"inset", L"4,1,4,1");
  m_pFooter->SetAttribute(L"height", L"38");
  m_pFill->SetAttribute(L"bordersize", L"1,1,1,0");
  m_pFill->SetAttribute(L"bordercolor", L"#FFAAAAAA");
  m_pFill->SetAttribute(L"bkcolor", L"#FF335566");
  m_pFooter1->SetAttribute(L"bordersize", L"1");
  m_pFooter1->SetAttribute(L"bordercolor", L"#FFAAAAAA");
  for (CLabelUI* label : {m_pValue, m_pBottom, m_pFooter1, m_pFooter2}) {
    label->SetAttribute(L"font", L"3");
    label->SetAttribute(L"textcolor", L"#FFFFFFFF");
    label->SetAttribute(L"align", L"center");
  }
  m_pBottom->SetAttribute(L"height", L"30");
}

void QV_Signal_Bar::DoEvent(TEventUI& event) { CHorizontalLayoutUI::DoEvent(event); }

// The height last set by SetValue, or the 80 from DoInit before that.
int QV_Signal_Bar::GetBarHeight() const { return m_pArea->GetFixedHeight(); }

void QV_Signal_Bar::SetValue(const QV_SignalRow& row) {
  m_pValue->SetText(row.second);
  // Only the leading number counts: "-85 dBm" gives -85, and text without a number gives 0.
  const int v = ValueOf(row.second);
  // An empty range would divide by zero, as when all rows hold the same value. The replacement
  // stays in the members until the range is set again.
  if (m_nMax == m_nMin) {
    m_nMax = kMaxHeight;
    m_nMin = kMinHeight;
  }
  // 0 at the minimum, 1 at the maximum. The height is 95 times this plus 20: value 50 in a range
  // of 0 to 100 gives 0.5 and so 67.5 before clamping, and the cast then drops the fraction.
  const float share = (static_cast<float>(v) - static_cast<float>(m_nMin)) /
                      (static_cast<float>(m_nMax) - static_cast<float>(m_nMin));
  // Clamped in floating point first: a value far outside the range gives no
  // integer overflow.
  const float h = std::clamp(share * 95.0f + 20.0f, static_cast<float>(kMinHeight), static_cast<float>(kMaxHeight));
  m_pArea->SetFixedHeight(static_cast<int>(h));
  m_pFooter1->SetText(row.third);
  m_pFooter2->SetText(row.fourth);
}
