// QV_Chart_Signal: a histogram preset of five signal-strength bars of rising
// height; the first lit-bar-count bars are drawn lit, the rest grey.
#pragma once

#include "controls/QV_Chart.h"

class QV_Chart_Signal : public QV_Chart {
 public:
  static constexpr DWORD kLitColour = 0xFF55CCA8;
  static constexpr DWORD kUnlitColour = 0xFF666666;

  QV_Chart_Signal();
  ~QV_Chart_Signal() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintHistogram(HDC hDC) override;

  void SetLitBars(int count);
  int GetLitBars() const { return m_nLitBars; }

 private:
  int m_nLitBars = 0;
};
