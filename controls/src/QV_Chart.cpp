/*
 * Draws a chart as a pie, as bars or as several lines, chosen by the "view" attribute. Pie and
 * bars read m_points, the lines read m_mapSeries; adding data invalidates the control, and DoPaint
 * then calls the painter for the view. The line painters share one LineGeometry from MeasureLines,
 * so axes, labels and points agree, and a derived chart can combine the same steps differently.
 * Mouse moves draw a crosshair straight onto the window, and hovering shows a tooltip with the
 * values at that place.
 */
#include "controls/QV_Chart.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "gdiplus/gdiplus.h"
#include "win32/window.h"

using namespace DuiLib;

namespace {

constexpr DWORD kPalette[QV_Chart::kPaletteSize] = {
    0xFF3F96F5, 0xFFFF5A01, 0xFF6AF4C0, 0xFFF5EA6A, 0xFFFC7B97, 0xFFA2F53F, 0xFF9D90FC, 0xFFD290FC, 0xFF7FB0CB,
    0xFFF4C471, 0xFFA2C285, 0xFFBD1717, 0xFFBD17B3, 0xFF6117BD, 0xFF172BBD, 0xFF12884C, 0xFF887912, 0xFF882612};

constexpr DWORD kHistogramPen = 0xFF4578AA;
constexpr DWORD kLabelColour = 0xFFFFFFFF;
constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Text that does not start with a number gives 0.
int ReadInt(LPCTSTR value) { return static_cast<int>(std::wcstol(value, nullptr, 10)); }

// Reads hex with or without the leading #: "#FF666666" gives 0xFF666666. With six digits the alpha
// byte stays 0.
DWORD ReadColour(LPCTSTR value) {
  if (*value == L'#') ++value;
  return static_cast<DWORD>(std::wcstoul(value, nullptr, 16));
}

// The match is exact, so "TRUE" or "1" counts as false.
bool ReadFlag(LPCTSTR value) { return std::wcscmp(value, L"true") == 0; }

// Rounds a single-precision quotient to the nearest integer, halves away
// from zero.
int RoundedQuotient(double numerator, double denominator) {
  return static_cast<int>(std::lround(static_cast<float>(numerator) / static_cast<float>(denominator)));
}

}  // namespace

QV_Chart::QV_Chart() = default;

// The tooltip is a window of its own, created at the first hover, so it has to be destroyed with
// the control.
QV_Chart::~QV_Chart() {
  if (m_hwndTooltip) DestroyWindow(m_hwndTooltip);
}

LPCTSTR QV_Chart::GetClass() const { return L"QV_Chart"; }

LPVOID QV_Chart::GetInterface(LPCTSTR pstrName) {
  if (pstrName && CompareNoCase(pstrName, L"QV_Chart") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void QV_Chart::Event(TEventUI& event) { CControlUI::Event(event); }

// Wraps any index into the palette. C++ keeps the sign of the dividend in %, hence the second
// step: -1 gives the last colour and kPaletteSize the first.
DWORD QV_Chart::PaletteColour(int index) { return kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize]; }

// The point's own colour stays 0, as the pie takes its colours from the palette and the bars from
// a fixed pen.
bool QV_Chart::AddPoint(double value, LPCTSTR label) {
  m_points.push_back(QV_ChartPoint{label ? label : L"", value, 0});
  Invalidate();
  return true;
}

// The first point for a key creates its series; later ones are appended and so lie further right.
void QV_Chart::AddSeriesPoint(int key, double value, LPCTSTR label, DWORD colour) {
  m_mapSeries[key].push_back(QV_ChartPoint{label ? label : L"", value, colour});
  Invalidate();
}

void QV_Chart::ClearSeries() {
  m_mapSeries.clear();
  Invalidate();
}

// Names and values are matched by exact case, and an unknown view keeps the current one.
// Attributes handled here still go to the base class afterwards.
void QV_Chart::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (!pstrName || !pstrValue) return;
  auto is = [&](const wchar_t* name) { return std::wcscmp(pstrName, name) == 0; };
  if (is(L"view")) {
    if (std::wcscmp(pstrValue, L"pie") == 0)
      m_nView = kPie;
    else if (std::wcscmp(pstrValue, L"histpgram") == 0)
      m_nView = kHistogram;
    else if (std::wcscmp(pstrValue, L"multiLine") == 0)
      m_nView = kMultiLine;
  } else if (is(L"shadowimage")) {
    m_sShadowImage = pstrValue;
  } else if (is(L"shadowimageheight")) {
    m_nShadowImageHeight = ReadInt(pstrValue);
  } else if (is(L"pillarimagewidth")) {
    m_nPillarWidth = ReadInt(pstrValue);
  } else if (is(L"showhtml")) {
    m_bShowHtml = ReadFlag(pstrValue);
  } else if (is(L"showtext")) {
    m_bShowText = ReadFlag(pstrValue);
  } else if (is(L"font")) {
    m_iFont = ReadInt(pstrValue);
  } else if (is(L"verticalMaxValue")) {
    m_nVerticalMax = ReadInt(pstrValue);
  } else if (is(L"verticalSpace")) {
    m_nVerticalStep = ReadInt(pstrValue);
  } else if (is(L"horizontalSpace")) {
    m_nHorizontalStep = ReadInt(pstrValue);
  } else if (is(L"mouseMoveTip")) {
    m_bMouseTip = ReadFlag(pstrValue);
  } else if (is(L"mouseMoveColor")) {
    m_dwCrosshairColor = ReadColour(pstrValue);
  } else if (is(L"grid")) {
    m_bGrid = ReadFlag(pstrValue);
  } else if (is(L"gridColor")) {
    m_dwGridColor = ReadColour(pstrValue);
  } else if (is(L"ScaleColor")) {
    m_dwScaleColor = ReadColour(pstrValue);
  }
  CControlUI::SetAttribute(pstrName, pstrValue);
}

// The base class paints first, so the chart lies on top of the background. Outside the paint area
// nothing is drawn, and true lets the painting of other controls go on.
bool QV_Chart::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  RECT meet{};
  if (!rect_ops::Intersect(&meet, rcPaint, m_rcItem)) return true;
  CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  switch (m_nView) {
    case kPie:
      PaintPie(hDC);
      break;
    case kHistogram:
      PaintHistogram(hDC);
      break;
    case kMultiLine:
      PaintMultiLine(hDC);
      break;
    default:
      break;
  }
  return true;
}

void QV_Chart::DrawLabel(HDC hDC, RECT rc, LPCTSTR text) {
  CRenderEngine::DrawText(hDC, m_pManager, rc, text, kLabelColour, m_iFont, kCentred);
}

// ---- pie ----

void QV_Chart::PaintPie(HDC hDC) {
  if (m_points.empty()) return;
  const int L = m_rcItem.left, T = m_rcItem.top, R = m_rcItem.right, B = m_rcItem.bottom;
  const int n = static_cast<int>(m_points.size());
  Gdiplus::Graphics graphics(hDC);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  double sum = 0;
  for (const QV_ChartPoint& p : m_points) sum += p.value;

  // The pie's diameter is the smaller side left after a 5 pixel margin all round and, with text,
  // 100 more pixels of width for the legend. A control of 400 by 200 with text has w = 290 and h =
  // 190, so d = 190, and the pie starts at L + 55, T + 5.
  const int w = R - L - (m_bShowText ? 110 : 10);
  const int h = B - T - 10;
  const int d = std::min(w, h);
  if (d <= 0) return;
  const int x0 = L + 5 + (w - d) / 2;
  const int y0 = T + 5 + (h - d) / 2;
  // Legend rows are 22 pixels apart and centred as a block. With h = 190, four rows start at T +
  // 51; nine rows would start above the top, so they begin at T + 5.
  const int half = (h - 22 * n) / 2;
  int y = half > 5 ? T + half : T + 5;

  // Shade and rim are discs 4 and 1 pixels larger on each side than the pie. They are drawn first,
  // so just their edges show around the slices.
  Gdiplus::SolidBrush shade(Gdiplus::Color(0x1E1E1E1E));
  graphics.FillEllipse(&shade, x0 - 4, y0 - 4, d + 8, d + 8);
  Gdiplus::SolidBrush rim(Gdiplus::Color(0x64646464));
  graphics.FillEllipse(&rim, x0 - 1, y0 - 1, d + 2, d + 2);

  // Values that sum to nothing (or less) have no shares to draw.
  if (sum > 0) {
    // GDI+ measures angles clockwise from the positive x axis, so the first slice starts at the
    // right. Values 1 and 3 sweep 90 and 270 degrees.
    float angle = 0;
    for (int i = 0; i < n; ++i) {
      const float sweep = static_cast<float>(m_points[static_cast<size_t>(i)].value / sum * 360.0);
      Gdiplus::SolidBrush slice(Gdiplus::Color(PaletteColour(i)));
      graphics.FillPie(&slice, x0, y0, d, d, angle, sweep);
      angle += sweep;
    }
  }

  if (!m_bShowText) return;
  DWORD textColour = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  // A text colour of pure black becomes the nearest blue with its alpha kept: 0xFF000000 turns
  // into 0xFF000001.
  if ((textColour & 0x00FFFFFF) == 0) textColour = (textColour & 0xFF000000) | 1;
  // `y` advances in the loop header, so rows skipped by `continue` still take up their place.
  for (int i = 0; i < n; ++i, y += 22) {
    RECT row{x0 + d + 10, y, x0 + d + 10 + 118, y + 18};
    RECT meet{};
    if (!rect_ops::Intersect(&meet, row, m_rcPaint)) continue;
    CRenderEngine::DrawColor(hDC, RECT{row.left, row.top, row.left + 18, row.top + 18}, PaletteColour(i));
    // With "showhtml" on, the legend keeps its colour squares but has no labels.
    if (m_bShowHtml) continue;
    RECT text{row.left + 23, row.top, row.right, row.bottom};
    CRenderEngine::DrawText(hDC, m_pManager, text, m_points[static_cast<size_t>(i)].label, textColour, m_iFont,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
}

// ---- histogram ----

int QV_Chart::BarHeight(int height, double value, double largest) {
  // Without a positive largest value there is no scale: every bar is flat.
  if (largest <= 0 || value <= 0) return 0;
  // The fraction is cut off: height 175, value 20 and largest 50 give 70. The inner max keeps the
  // upper bound from falling below 0 when the control is lower than its label band, as std::clamp
  // requires ordered bounds.
  return std::clamp(static_cast<int>(height * value / largest), 0, std::max(0, height));
}

// `band` is the label strip at the bottom; the image stands directly above it. If drawing fails,
// the name is emptied, so later paints do not try again until the attribute is set anew.
void QV_Chart::DrawHistogramShadow(HDC hDC, int band) {
  if (m_sShadowImage.IsEmpty()) return;
  const RECT rc{m_rcItem.left, m_rcItem.bottom - m_nShadowImageHeight - band, m_rcItem.right, m_rcItem.bottom - band};
  if (!CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_sShadowImage)) m_sShadowImage.Empty();
}

void QV_Chart::PaintHistogram(HDC hDC) {
  const int a = m_bShowText ? 25 : 0;
  DrawHistogramShadow(hDC, a);
  if (m_points.empty()) return;
  const int L = m_rcItem.left, T = m_rcItem.top, B = m_rcItem.bottom;
  // Starting from 0 means that values which are all negative leave no scale, and BarHeight then
  // gives flat bars.
  double largest = 0;
  for (const QV_ChartPoint& p : m_points) largest = std::max(largest, p.value);
  const int H = B - T - a;
  // Bars have a fixed width with a gap of one pixel: at width 10 they cover L + 1 to L + 11, then
  // L + 12 to L + 22.
  int x = 1;
  for (const QV_ChartPoint& p : m_points) {
    const RECT bar{L + x, B - a - BarHeight(H, p.value, largest), L + x + m_nPillarWidth, B - a};
    // The outline is more than half as thick as the bar is wide, so its two sides meet and fill
    // the bar.
    CRenderEngine::DrawRect(hDC, bar, m_nPillarWidth / 2 + 5, kHistogramPen);
    if (m_bShowText && !m_bShowHtml) DrawLabel(hDC, RECT{L + x - 1, B - a, L + x + m_nPillarWidth + 1, B}, p.label);
    x += m_nPillarWidth + 1;
  }
}

// ---- lines ----

QV_Chart::LineGeometry QV_Chart::MeasureLines() const {
  // The longest series sets the column count. For a control of 340 by 240 with text, a vertical
  // maximum of 100 in steps of 20 and ten points, the band is 30 and the plot 200 high; this gives
  // 5 rows of 40 and 10 columns of 30 pixels.
  LineGeometry g;
  g.band = m_bShowText ? 30 : 0;
  g.textShift = m_bShowText ? 10 : 0;
  // A vertical step of 0 or less gives no rows rather than a division by 0.
  g.rows = m_nVerticalStep > 0 ? std::max(0, m_nVerticalMax / m_nVerticalStep) : 0;
  for (const auto& [key, points] : m_mapSeries) g.columns = std::max(g.columns, static_cast<int>(points.size()));
  const RECT& rc = m_rcItem;
  g.plotHeight = rc.bottom - rc.top - g.band - 10;
  g.xStep = g.columns > 0 ? RoundedQuotient(rc.right - rc.left - g.band - 10, g.columns) : 0;
  g.yStep = g.rows > 0 ? RoundedQuotient(g.plotHeight, g.rows) : 0;
  return g;
}

int QV_Chart::ScaledHeight(const LineGeometry& g, double value) const {
  // A vertical maximum of 0 or less has no scale: every point sits on the axis.
  if (m_nVerticalMax <= 0) return 0;
  // With a plot height of 200 and a maximum of 100, the value 25 lies 50 pixels above the axis.
  // Nothing is clamped: larger values rise above the plot and negative ones fall below the axis.
  return static_cast<int>(std::lround(static_cast<float>(g.plotHeight) / static_cast<float>(m_nVerticalMax) *
                                      static_cast<float>(value)));
}

void QV_Chart::PaintLineAxes(HDC hDC, const LineGeometry& g) {
  const int L = m_rcItem.left, T = m_rcItem.top, R = m_rcItem.right, B = m_rcItem.bottom, c = g.band;
  CRenderEngine::DrawLine(hDC, RECT{L + c, B - c, R, B - c}, 2, m_dwScaleColor, PS_SOLID);
  CRenderEngine::DrawLine(hDC, RECT{L + c, B - c, L + c, T}, 2, m_dwScaleColor, PS_SOLID);
  if (!m_bGrid) return;
  for (int i = 1; i <= g.columns; ++i) {
    const int x = L + c + i * g.xStep;
    CRenderEngine::DrawLine(hDC, RECT{x, T, x, B - c}, 1, m_dwGridColor, PS_DOT);
  }
  for (int j = 1; j <= g.rows; ++j) {
    const int y = B - c - j * g.yStep;
    CRenderEngine::DrawLine(hDC, RECT{L + c, y, R, y}, 1, m_dwGridColor, PS_DOT);
  }
}

// There is one label more than rows, as the 0 at the axis counts too. With "showtext" off the band
// is 0, which leaves the label boxes without any size.
void QV_Chart::PaintLineYLabels(HDC hDC, const LineGeometry& g) {
  const int L = m_rcItem.left, B = m_rcItem.bottom, c = g.band, t = g.textShift;
  for (int j = 0; j <= g.rows; ++j) {
    CStringW text;
    text.Format(L"%d", m_nVerticalStep * j);
    DrawLabel(hDC, RECT{L, B - c - t - j * g.yStep, L + c, B - t - j * g.yStep}, text);
  }
}

void QV_Chart::PaintLineSeries(HDC hDC, const LineGeometry& g, bool skipNonPositive) {
  const int L = m_rcItem.left, B = m_rcItem.bottom, c = g.band;
  for (const auto& [key, points] : m_mapSeries) {
    // A line shorter than the longest simply ends early.
    const int count = std::min(g.columns, static_cast<int>(points.size()));
    POINT previous{0, 0};
    for (int k = 0; k < count; ++k) {
      const QV_ChartPoint& p = points[static_cast<size_t>(k)];
      const int scaled = ScaledHeight(g, p.value);
      // The first point lies on the y axis itself, so the longest line ends one column before the
      // last grid line.
      const POINT at{L + c + k * g.xStep, B - c - scaled};
      // When skipping, a point at or below the axis gets neither a dot nor a line leading to it,
      // but it still becomes `previous`. Values 10, 0, 20 thus show two dots, and a line climbing
      // from the axis to the second.
      if (!skipNonPositive || scaled > 0) {
        CRenderEngine::DrawRoundRect(hDC, RECT{at.x - 2, at.y - 2, at.x + 2, at.y + 2}, 9, 3, 1, p.colour);
        if (k > 0) CRenderEngine::DrawLine(hDC, RECT{previous.x, previous.y, at.x, at.y}, 2, p.colour, PS_SOLID);
      }
      previous = at;
    }
  }
}

void QV_Chart::PaintMultiLine(HDC hDC) {
  const LineGeometry g = MeasureLines();
  PaintLineAxes(hDC, g);
  const int L = m_rcItem.left, B = m_rcItem.bottom, c = g.band, t = g.textShift;
  for (int u = 0; u <= g.columns; ++u) {
    // With "showhtml" on, the 0 is the one x label left.
    if (u > 0 && m_bShowHtml) continue;
    CStringW text;
    text.Format(L"%d", m_nHorizontalStep * u);
    DrawLabel(hDC, RECT{L + u * g.xStep + t, B - c, L + u * g.xStep + 2 * c, B}, text);
  }
  PaintLineYLabels(hDC, g);
  PaintLineSeries(hDC, g, false);
}

// ---- crosshair and tip ----

std::vector<std::pair<int, double>> QV_Chart::CrosshairValues(int x) const {
  std::vector<std::pair<int, double>> values;
  // The 30 must match the band in MeasureLines, or the crosshair would be read from a shifted
  // plot.
  const int left = m_rcItem.left + (m_bShowText ? 30 : 0);
  // The plot width is split into six equal parts, and the value is interpolated within the part
  // under `x`. With left = 30 and right = 330 a part is 50 wide; x = 155 gives index 2 and within
  // 0.5, halfway between points 1 and 2, so 10 and 20 give 15. In the first part the value rises
  // from 0.
  const double step = (m_rcItem.right - left) / 6.0;
  int index = 0;
  double within = 0;
  if (step > 0) {
    const double offset = std::clamp(static_cast<double>(x - left), 0.0, step * 6);
    // At the right edge the quotient is 6; the cap keeps the last part, with `within` at 1.
    index = std::min(5, static_cast<int>(offset / step));
    within = (offset - index * step) / step;
  }
  for (const auto& [key, points] : m_mapSeries) {
    // A series that is too short goes on with its last value, and an empty one counts as 0. The
    // capture names `points` anew because C++17 lambdas cannot capture a structured binding
    // directly.
    auto valueAt = [&points = points](int i) {
      if (points.empty() || i < 0) return 0.0;
      return points[static_cast<size_t>(std::min(i, static_cast<int>(points.size()) - 1))].value;
    };
    const double from = valueAt(index - 1), to = valueAt(index);
    values.emplace_back(key, from + (to - from) * within);
  }
  return values;
}

CStringW QV_Chart::CrosshairTipText(int x) const {
  CStringW text;
  for (const auto& [key, value] : CrosshairValues(x)) {
    if (!text.IsEmpty()) text += L"\n";
    text.AppendFormat(L"%d: %.1f", key, value);
  }
  return text;
}

// RDW_UPDATENOW makes the window paint before the call returns. The crosshair relies on this: the
// old lines are gone by the time new ones are drawn.
void QV_Chart::RepaintWindowNow() {
  if (!m_pManager || !m_pManager->GetPaintWindow()) return;
  RedrawWindow(m_pManager->GetPaintWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Draws outside the normal paint cycle, so the next repaint of the area wipes the lines. The DC
// must be released before returning.
void QV_Chart::DrawCrosshair(POINT pt) {
  HWND hwnd = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  CRenderEngine::DrawLine(dc, RECT{pt.x, m_rcItem.top, pt.x, m_rcItem.bottom}, 1, m_dwCrosshairColor, PS_DOT);
  CRenderEngine::DrawLine(dc, RECT{m_rcItem.left, pt.y, m_rcItem.right, pt.y}, 1, m_dwCrosshairColor, PS_DOT);
  ReleaseDC(hwnd, dc);
}

void QV_Chart::ShowHoverTip(POINT pt) {
  HWND hwnd = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (!hwnd) return;
  CControlUI* under = m_pManager->FindControl(pt);
  // The tool info points into this member's buffer, and later messages, such as the one on mouse
  // leave, pass the same info again. The text must therefore outlive this call.
  m_sTipText = CrosshairTipText(pt.x);
  m_toolInfo.cbSize = sizeof(m_toolInfo);
  m_toolInfo.uFlags = TTF_IDISHWND;
  m_toolInfo.hwnd = hwnd;
  m_toolInfo.uId = reinterpret_cast<UINT_PTR>(hwnd);
  m_toolInfo.rect = under ? under->GetPos() : m_rcItem;
  m_toolInfo.hinst = nullptr;
  m_toolInfo.lpszText = const_cast<LPWSTR>(m_sTipText.GetString());
  // The tooltip is made once and then reused: a new one registers the tool, a visible one just
  // gets new text, and a hidden one gets the whole info and is activated again.
  if (!m_hwndTooltip) {
    m_hwndTooltip = CreateWindowExW(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, nullptr, nullptr);
    if (!m_hwndTooltip) return;
    SendMessageW(m_hwndTooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    // A tooltip breaks lines at the newlines between series only once a maximum width is set.
    SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, GetToolTipWidth());
    SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolInfo));
  } else if (IsWindowVisible(m_hwndTooltip)) {
    SendMessageW(m_hwndTooltip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
  } else {
    SendMessageW(m_hwndTooltip, TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolInfo));
  }
}

void QV_Chart::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_MOUSEMOVE:
      if (!m_bMouseTip) return;
      // The repaint has to come first, since it removes the previous crosshair and would remove
      // the new one as well.
      RepaintWindowNow();
      DrawCrosshair(event.ptMouse);
      return;
    case UIEVENT_MOUSELEAVE:
      RepaintWindowNow();
      // Hides the tip but keeps its window for the next hover.
      if (m_hwndTooltip) SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
      return;
    case UIEVENT_MOUSEHOVER:
      ShowHoverTip(event.ptMouse);
      return;
    default:
      return;
  }
}
