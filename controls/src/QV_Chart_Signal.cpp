/*
 * Draws a signal meter as five rising bars, of which the first m_nLitBars are lit. The constructor
 * sets fixed points that give the bars their shape; SetLitBars changes the colours alone and asks
 * for a repaint.
 */
#include "controls/QV_Chart_Signal.h"

#include <algorithm>

using namespace DuiLib;

QV_Chart_Signal::QV_Chart_Signal() {
  SetAttribute(L"view", L"histpgram");
  SetAttribute(L"verticalMaxValue", L"50");
  SetAttribute(L"verticalSpace", L"10");
  SetAttribute(L"horizontalSpace", L"10");
  SetAttribute(L"grid", L"true");
  SetAttribute(L"gridColor", L"#FF666666");
  SetAttribute(L"ScaleColor", L"#FFFFFFFF");
  SetAttribute(L"showtext", L"true");
  SetAttribute(L"font", L"7");
  SetAttribute(L"pillarimagewidth", L"10");
  // The last value is the largest and sets the scale: at a height of 100 the bars are 20, 40, 60,
  // 80 and 100 high.
  for (double value : {10.0, 20.0, 30.0, 40.0, 50.0}) AddPoint(value, L"");
}

QV_Chart_Signal::~QV_Chart_Signal() = default;

LPCTSTR QV_Chart_Signal::GetClass() const { return L"QV_Chart"; }

LPVOID QV_Chart_Signal::GetInterface(LPCTSTR pstrName) { return QV_Chart::GetInterface(pstrName); }

void QV_Chart_Signal::SetLitBars(int count) {
  // Negative counts light nothing; counts above five light all bars.
  m_nLitBars = std::max(0, count);
  Invalidate();
}

void QV_Chart_Signal::PaintHistogram(HDC hDC) {
  // Taken anew at each paint, so the bars follow the control's width.
  m_nPillarWidth = (m_rcItem.right - m_rcItem.left) / 5;
  const int a = m_bShowText ? 25 : 0;
  DrawHistogramShadow(hDC, a);
  if (m_points.empty()) return;
  const int L = m_rcItem.left, T = m_rcItem.top, B = m_rcItem.bottom;
  double largest = 0;
  for (const QV_ChartPoint& p : m_points) largest = std::max(largest, p.value);
  const int H = B - T - a;
  int x = 1;
  for (size_t i = 0; i < m_points.size(); ++i) {
    const RECT bar{L + x, B - a - BarHeight(H, m_points[i].value, largest), L + x + m_nPillarWidth, B - a};
    CRenderEngine::DrawRect(hDC, bar, m_nPillarWidth / 2,
                            static_cast<int>(i) < m_nLitBars ? kLitColour : kUnlitColour);
    x += m_nPillarWidth + 1;
  }
}
