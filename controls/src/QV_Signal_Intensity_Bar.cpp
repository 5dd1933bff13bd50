/*
 * Shows a list of signal rows as bars side by side, scaled to a common range. SetRows finds the
 * largest and smallest value, then hands that range and one row to each QV_Signal_Bar it needs.
 * Bars come from GetBar, are kept for reuse and stay hidden when a shorter list leaves them over.
 */
#include "controls/QV_Signal_Intensity_Bar.h"

#include <algorithm>
#include <cwchar>

using namespace DuiLib;

QV_Signal_Intensity_Bar::QV_Signal_Intensity_Bar() : m_pStrip(new CCst_HorizontalLayoutUI) { Add(m_pStrip); }

QV_Signal_Intensity_Bar::~QV_Signal_Intensity_Bar() = default;

LPCTSTR QV_Signal_Intensity_Bar::GetClass() const { return L"QV_Signal_Intensity_Bar"; }

LPVOID QV_Signal_Intensity_Bar::GetInterface(LPCTSTR pstrName) {
  if (pstrName && (CompareNoCase(pstrName, L"QV_Signal_Intensity_Bar") == 0 ||
                   CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void QV_Signal_Intensity_Bar::DoInit() { EnableScrollBar(false, true); }

void QV_Signal_Intensity_Bar::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }

bool QV_Signal_Intensity_Bar::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

QV_Signal_Bar* QV_Signal_Intensity_Bar::GetBar(int index) {
  if (index < 0) return nullptr;
  while (static_cast<int>(m_bars.size()) <= index) {
    auto* bar = new QV_Signal_Bar;
    m_bars.push_back(bar);
    m_pStrip->Add(bar);
    bar->OnEvent += MakeDelegate(this, &QV_Signal_Intensity_Bar::ForwardEvent);
  }
  return m_bars[static_cast<size_t>(index)];
}

void QV_Signal_Intensity_Bar::SetRows(const std::vector<QV_SignalRow>& rows) {
  for (QV_Signal_Bar* bar : m_bars) bar->SetVisible(false);
  if (rows.empty()) return;
  // 40 is the fixed width each bar sets in its constructor; five rows give 5 * 40 + 30 = 230.
  SetFixedWidth(static_cast<int>(rows.size()) * 40 + 30);
  auto valueOf = [](const QV_SignalRow& row) {
    return static_cast<int>(std::wcstol(row.second.GetString(), nullptr, 10));
  };
  // Starts from the first row, not from 0, so that all-negative values keep a true maximum: -90
  // and -70 give -70.
  int maximum = valueOf(rows.front()), minimum = maximum;
  for (const QV_SignalRow& row : rows) {
    maximum = std::max(maximum, valueOf(row));
    minimum = std::min(minimum, valueOf(row));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    QV_Signal_Bar* bar = GetBar(static_cast<int>(i));
    // SetValue scales with this range, so it comes first.
    bar->SetRange(maximum, minimum);
    bar->SetValue(rows[i]);
    bar->SetVisible(true);
  }
  NeedUpdate();
}
