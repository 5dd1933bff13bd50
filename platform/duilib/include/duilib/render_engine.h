// CRenderEngine: the kit's drawing on a device context (cairo and pango
// underneath): colours, gradients, lines, rectangles, round rectangles,
// PNG images with source parts, corners, fades and tiling, plain text with
// the DT_* flags and an HTML subset ({b} {i} {u} {c #AARRGGBB} {f n} {n}).
#pragma once

#include "duilib/resources.h"
#include "win32/gdi.h"

namespace DuiLib {

class CControlUI;

class CPaintManagerUI;

// A clip region applied for the life of the object (restored on
// destruction).
class CRenderClip {
 public:
  CRenderClip() = default;
  ~CRenderClip();
  CRenderClip(const CRenderClip&) = delete;
  CRenderClip& operator=(const CRenderClip&) = delete;

  static void GenerateClip(HDC hDC, RECT rc, CRenderClip& clip);
  static void GenerateRoundClip(HDC hDC, RECT rc, RECT rcItem, int width, int height, CRenderClip& clip);
  // Removes the clip temporarily (between Begin and End).
  static void UseOldClipBegin(HDC hDC, CRenderClip& clip);
  static void UseOldClipEnd(HDC hDC, CRenderClip& clip);

  RECT rcItem{0, 0, 0, 0};
  HDC hDC = nullptr;
  int iSaved = 0;
  int iRoundW = 0;
  int iRoundH = 0;
};

class CRenderEngine {
 public:
  static DWORD AdjustColor(DWORD dwColor, short H, short S, short L);
  // Loads a PNG file (resolved against the resource path); nullptr with a
  // logged message when it is missing or not an image.
  static TImageInfo* LoadImage(LPCTSTR pStrImage, LPCTSTR type = nullptr, DWORD mask = 0);
  static void FreeImage(TImageInfo* bitmap, bool bDelete = true);

  static void DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint, const RECT& rcBmpPart,
                        const RECT& rcCorners, bool bAlpha, BYTE uFade = 255, bool hole = false,
                        bool xtiled = false, bool ytiled = false);
  static bool DrawImage(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                        TDrawInfo& drawInfo);
  // Parses and draws an image description in rcItem; false when the image
  // cannot be drawn.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical, int nSteps);

  // Lines and outlines of nSize pixels; nStyle is PS_SOLID, PS_DOT or PS_DASH.
  static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize, DWORD dwPenColor,
                            int nStyle = PS_SOLID);
  static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD dwColor);
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                       int iFont, UINT uStyle);
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                           RECT* pLinks, CDuiString* sLinks, int& nLinkRects, UINT uStyle);
  static SIZE GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle);
  // A bitmap holding the control's painting.
  static HBITMAP GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc);
};

}  // namespace DuiLib
