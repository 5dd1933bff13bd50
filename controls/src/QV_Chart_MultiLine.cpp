/*
 * Presets the chart for lines with a grid and a crosshair, and replaces the line painter. It
 * reuses the measuring, axis and series steps of QV_Chart but numbers the x axis backwards and
 * leaves out points that do not rise above the axis.
 */
#include "controls/QV_Chart_MultiLine.h"

using namespace DuiLib;

QV_Chart_MultiLine::QV_Chart_MultiLine() {
  SetAttribute(L"view", L"multiLine");
  SetAttribute(L"mouseMoveTip", L"true");
  SetAttribute(L"mouseMoveColor", L"#FF34ED9B");
  SetAttribute(L"verticalMaxValue", L"100");
  SetAttribute(L"grid", L"true");
  SetAttribute(L"gridColor", L"#FF666666");
  SetAttribute(L"ScaleColor", L"#FFFFFFFF");
  SetAttribute(L"showtext", L"true");
  SetAttribute(L"font", L"7");
}

QV_Chart_MultiLine::~QV_Chart_MultiLine() = default;

LPCTSTR QV_Chart_MultiLine::GetClass() const { return L"QV_Chart_MultiLine"; }

LPVOID QV_Chart_MultiLine::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_Chart_MultiLine") == 0) return this;
  return QV_Chart::GetInterface(pstrName);
}

void QV_Chart_MultiLine::PaintMultiLine(HDC hDC) {
  const LineGeometry g = MeasureLines();
  PaintLineAxes(hDC, g);
  const int L = m_rcItem.left, B = m_rcItem.bottom, c = g.band, t = g.textShift;
  // The x axis counts down: the oldest sample at the left, 0 at the right.
  for (int u = 0; u <= g.columns; ++u) {
    CStringW text;
    // A horizontal step of 10 and three columns give 30, 20, 10, 0.
    text.Format(L"%d", m_nHorizontalStep * (g.columns - u));
    DrawLabel(hDC, RECT{L + u * g.xStep + t, B - c, L + u * g.xStep + 2 * c, B}, text);
  }
  PaintLineYLabels(hDC, g);
  // The true leaves gaps where samples are zero or negative.
  PaintLineSeries(hDC, g, true);
}
