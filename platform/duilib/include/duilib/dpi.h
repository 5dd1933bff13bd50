// CDPI: the scale of the paint window's monitor, in percent of 96 DPI.
#pragma once

#include "win32/types.h"

namespace DuiLib {

class CDPI {
 public:
  CDPI() = default;
  int GetDPI() const { return m_nDPI; }
  int GetScale() const { return m_nDPI * 100 / 96; }
  void SetScale(UINT dpi) { m_nDPI = dpi == 0 ? 96 : static_cast<int>(dpi); }
  int Scale(int value) const { return value * m_nDPI / 96; }
  int ScaleBack(int value) const { return value * 96 / m_nDPI; }
  void Scale(RECT* rc) const;
  void Scale(SIZE* size) const;
  void Scale(POINT* pt) const;
  void ScaleBack(RECT* rc) const;

 private:
  int m_nDPI = 96;
};

}  // namespace DuiLib
