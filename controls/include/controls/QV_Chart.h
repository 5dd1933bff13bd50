// QV_Chart: a skin control that draws labelled values as a pie with a legend,
// a histogram of bars, or several lines over a grid with scaled axes. With
// "mouseMoveTip" a dotted crosshair follows the cursor, and hovering shows a
// tip with each line's value at the cursor.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "duilib/UIlib.h"
#include "mfc/cstring.h"
#include "win32/common_controls.h"

struct QV_ChartPoint {
  CStringW label;
  double value = 0;
  DWORD colour = 0;  // ARGB, used by the line views
};

class QV_Chart : public DuiLib::CControlUI {
 public:
  enum View { kPie = 0, kHistogram = 1, kMultiLine = 2 };

  QV_Chart();
  ~QV_Chart() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void Event(DuiLib::TEventUI& event) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;

  virtual void PaintPie(HDC hDC);
  virtual void PaintHistogram(HDC hDC);
  virtual void PaintMultiLine(HDC hDC);

  // Appends a point to the point list of the pie and the histogram.
  bool AddPoint(double value, LPCTSTR label);
  // Appends a point to the line of the given key (lines are drawn in
  // ascending key order).
  void AddSeriesPoint(int key, double value, LPCTSTR label, DWORD colour);
  void ClearSeries();

  int GetView() const { return m_nView; }
  int GetPillarWidth() const { return m_nPillarWidth; }
  int GetVerticalMax() const { return m_nVerticalMax; }
  const std::vector<QV_ChartPoint>& GetPoints() const { return m_points; }

  // Each line's value at client x, in key order: the width right of the axis
  // band is cut into six equal steps; inside a step the value runs linearly
  // from the previous point's value (0 before the first point) to that of
  // the point the step belongs to.
  std::vector<std::pair<int, double>> CrosshairValues(int x) const;
  // The tip text for client x: one "key: value" line per line.
  CStringW CrosshairTipText(int x) const;

  // The palette of the pie's slices.
  static constexpr int kPaletteSize = 18;
  static DWORD PaletteColour(int index);

 protected:
  // The grid of the line views for the current rectangle and points.
  struct LineGeometry {
    int band = 0;         // axis band at the left and bottom (30 with text)
    int textShift = 0;    // label shift (10 with text)
    int columns = 0;      // nX: points of the longest line
    int rows = 0;         // nY: vertical maximum / vertical step
    int plotHeight = 0;   // P
    int xStep = 0;
    int yStep = 0;
  };
  LineGeometry MeasureLines() const;
  void PaintLineAxes(HDC hDC, const LineGeometry& g);
  void PaintLineYLabels(HDC hDC, const LineGeometry& g);
  // Markers and lines of every line; with skipNonPositive a point whose
  // scaled value is 0 or less gets neither (the next line starts from it).
  void PaintLineSeries(HDC hDC, const LineGeometry& g, bool skipNonPositive);
  // The y offset above the x axis of a value, rounded; 0 without a scale.
  int ScaledHeight(const LineGeometry& g, double value) const;
  void DrawLabel(HDC hDC, RECT rc, LPCTSTR text);
  void DrawHistogramShadow(HDC hDC, int band);
  // Height of a bar of `value` in `height` pixels when `largest` is the top.
  static int BarHeight(int height, double value, double largest);

  void ShowHoverTip(POINT pt);
  void RepaintWindowNow();
  void DrawCrosshair(POINT pt);

  std::vector<QV_ChartPoint> m_points;
  std::map<int, std::vector<QV_ChartPoint>> m_mapSeries;
  int m_nView = kPie;
  CStringW m_sShadowImage;
  int m_nShadowImageHeight = 0;
  int m_nPillarWidth = 0;
  DWORD m_dwTextColor = 0xFFFFFFFF;
  DWORD m_dwDisabledTextColor = 0;
  bool m_bShowHtml = false;
  bool m_bShowText = true;
  int m_iFont = -1;
  bool m_bMouseTip = false;
  bool m_bGrid = false;
  int m_nVerticalMax = 100;
  int m_nVerticalStep = 10;
  int m_nHorizontalStep = 10;
  DWORD m_dwCrosshairColor = 0xFF00FFFF;
  DWORD m_dwGridColor = 0xFFFFFFFF;
  DWORD m_dwScaleColor = 0xFF696969;
  TOOLINFOW m_toolInfo{};
  CStringW m_sTipText;
  HWND m_hwndTooltip = nullptr;
};
