// QV_Chart_MultiLine: a line chart preset whose x axis counts down to 0 at
// the right; points at or below the axis get no marker.
#pragma once

#include "controls/QV_Chart.h"

class QV_Chart_MultiLine : public QV_Chart {
 public:
  QV_Chart_MultiLine();
  ~QV_Chart_MultiLine() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintMultiLine(HDC hDC) override;
};
