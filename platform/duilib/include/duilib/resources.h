// Resource records of the paint manager: fonts, loaded images and parsed
// image descriptions.
#pragma once

#include "duilib/dui_string.h"
#include "win32/gdi.h"
#include "win32/types.h"

namespace DuiLib {

class CPaintManagerUI;

struct TFontInfo {
  HFONT hFont = nullptr;
  CDuiString sFontName;
  int iSize = 0;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
  TEXTMETRIC tm{};
};

struct TImageInfo {
  HBITMAP hBitmap = nullptr;  // a 32-bit ARGB surface
  int nX = 0;
  int nY = 0;
  bool bAlpha = false;
  CDuiString sResType;
  DWORD dwMask = 0;
};

// One parsed image description: "file='a.png' source='0,0,8,8' corner='2,2,2,2'
// fade='200' dest='..' mask='#FFFF00FF' xtiled='true' ytiled='true'
// hole='false'", or a plain file name.
struct TDrawInfo {
  CDuiString sDrawString;
  CDuiString sImageName;
  CDuiString sResType;
  RECT rcDestOffset{0, 0, 0, 0};
  RECT rcBmpPart{0, 0, 0, 0};
  RECT rcCorner{0, 0, 0, 0};
  DWORD dwMask = 0;
  BYTE uFade = 255;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  bool bHasDest = false;

  void Clear() { *this = TDrawInfo(); }
  // Parses a description; unknown keys and stray quotes or blanks are
  // skipped. A modifier string overrides keys of the description.
  void Parse(LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);
};

}  // namespace DuiLib
