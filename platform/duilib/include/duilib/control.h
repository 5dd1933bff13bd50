// CControlUI: the base of every control. It keeps the layout model (fixed,
// minimum and maximum sizes, padding, float position), the visible and
// enabled state, colours, images and borders, and routes events: Event runs
// the control's event source and then DoEvent; what DoEvent does not handle
// goes to the parent's DoEvent.
#pragma once

#include <map>

#include "duilib/defines.h"
#include "duilib/delegate.h"
#include "duilib/dui_string.h"
#include "duilib/geometry.h"
#include "duilib/notify.h"
#include "duilib/resources.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, LPVOID);

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  DUI_DECLARE_NON_COPYABLE(CControlUI);

  // The plain control's creator, usable as a factory registration.
  static CControlUI* CreateControl();

  virtual CDuiString GetName() const;
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  virtual LPVOID GetInterface(LPCTSTR pstrName);
  virtual UINT GetControlFlags() const;

  virtual bool Activate();
  virtual CPaintManagerUI* GetManager() const;
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const;

  // Text
  virtual CDuiString GetText() const;
  virtual void SetText(LPCTSTR pstrText);

  // Colours and images ("#AARRGGBB"; 0 means none)
  DWORD GetBkColor() const;
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBkColor2() const;
  void SetBkColor2(DWORD dwBackColor);
  DWORD GetBkColor3() const;
  void SetBkColor3(DWORD dwBackColor);
  LPCTSTR GetBkImage() const;
  void SetBkImage(LPCTSTR pStrImage);
  LPCTSTR GetForeImage() const;
  void SetForeImage(LPCTSTR pStrImage);
  DWORD GetBorderColor() const;
  void SetBorderColor(DWORD dwBorderColor);
  DWORD GetFocusBorderColor() const;
  void SetFocusBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const;
  void SetBorderSize(int nSize);
  void SetBorderSize(RECT rc);
  RECT GetBorderRectSize() const;
  SIZE GetBorderRound() const;
  void SetBorderRound(SIZE cxyRound);
  int GetBorderStyle() const;
  void SetBorderStyle(int nStyle);
  // Draws an image description inside the control's rectangle.
  bool DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);

  // Position
  virtual const RECT& GetPos() const;
  virtual RECT GetRelativePos() const;
  virtual RECT GetClientPos() const;
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  virtual void Move(SIZE szOffset, bool bNeedInvalidate = true);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetX() const;
  virtual int GetY() const;
  virtual RECT GetPadding() const;
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const;
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const;
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const;
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const;
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const;
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const;
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const;
  virtual void SetMaxHeight(int cy);

  // Tooltip, user data
  virtual CDuiString GetToolTip() const;
  virtual void SetToolTip(LPCTSTR pstrText);
  virtual void SetToolTipWidth(int nWidth);
  virtual int GetToolTipWidth() const;
  virtual TCHAR GetShortcut() const;
  virtual void SetShortcut(TCHAR ch);
  virtual bool IsContextMenuUsed() const;
  virtual void SetContextMenuUsed(bool bMenuUsed);
  virtual const CDuiString& GetUserData();
  virtual void SetUserData(LPCTSTR pstrText);
  virtual UINT_PTR GetTag() const;
  virtual void SetTag(UINT_PTR pTag);

  // State
  virtual bool IsVisible() const;
  virtual void SetVisible(bool bVisible = true);
  // Visibility given by the ancestors (a hidden container hides what it holds).
  virtual void SetInternVisible(bool bVisible = true);
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const;
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsKeyboardEnabled() const;
  virtual void SetKeyboardEnabled(bool bEnable = true);
  virtual bool IsFocused() const;
  virtual void SetFocus();
  virtual bool IsFloat() const;
  virtual void SetFloat(bool bFloat = true);

  // Attributes that the kit does not know are kept here for the application.
  void AddCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr);
  LPCTSTR GetCustomAttribute(LPCTSTR pstrName) const;
  bool RemoveCustomAttribute(LPCTSTR pstrName);
  void RemoveAllCustomAttribute();

  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const;
  void NeedUpdate();
  void NeedParentUpdate();
  DWORD GetAdjustColor(DWORD dwColor);

  virtual void Init();
  virtual void DoInit();

  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  // Applies a list in the form name="value" name2='value2' ... in order.
  CControlUI* ApplyAttributeList(LPCTSTR pstrList);

  virtual SIZE EstimateSize(SIZE szAvailable);

  virtual bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr);
  virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);
  virtual void PaintBorder(HDC hDC);
  virtual void DoPostPaint(HDC hDC, const RECT& rcPaint);

  // Events raised around the control's life and handling.
  CEventSource OnInit;
  CEventSource OnDestroy;
  CEventSource OnSize;
  CEventSource OnEvent;
  CEventSource OnNotify;
  CEventSource OnPaint;
  CEventSource OnPostPaint;

 protected:
  CPaintManagerUI* m_pManager;
  CControlUI* m_pParent;
  CDuiString m_sName;
  bool m_bUpdateNeeded;
  // Set on every ancestor of a control that asks for an update, so that the
  // layout pass's search passes by subtrees with nothing to place.
  bool m_bSubtreeUpdateNeeded = false;
  bool m_bMenuUsed;
  RECT m_rcItem;
  RECT m_rcPadding;
  SIZE m_cXY;
  SIZE m_cxyFixed;
  SIZE m_cxyMin;
  SIZE m_cxyMax;
  bool m_bVisible;
  bool m_bInternVisible;
  bool m_bEnabled;
  bool m_bMouseEnabled;
  bool m_bKeyboardEnabled;
  bool m_bFocused;
  bool m_bFloat;
  bool m_bSetPos;  // SetPos is running (guards OnSize handlers)
  bool m_bInited;  // DoInit has run (it runs once, when the control first meets a manager)

  CDuiString m_sText;
  CDuiString m_sToolTip;
  TCHAR m_chShortcut;
  CDuiString m_sUserData;
  UINT_PTR m_pTag;
  int m_nTooltipWidth;
  CDuiString m_sPendingStyle;  // a "style" met before the control had a manager

  DWORD m_dwBackColor;
  DWORD m_dwBackColor2;
  DWORD m_dwBackColor3;
  CDuiString m_sBkImage;
  CDuiString m_sForeImage;
  DWORD m_dwBorderColor;
  DWORD m_dwFocusBorderColor;
  int m_nBorderSize;
  int m_nBorderStyle;
  SIZE m_cxyBorderRound;
  RECT m_rcBorderSize;
  RECT m_rcPaint;

  std::map<std::wstring, std::wstring> m_mCustomAttrHash;
};

// Parses "#AARRGGBB": the hash is optional and the digits are read as the
// C library reads a hexadecimal number ("#000000" is 0, no colour).
DWORD ParseColor(LPCTSTR pstrValue);
// Parses "l,t,r,b" and "cx,cy" lists of integers (missing parts are 0).
RECT ParseRect(LPCTSTR pstrValue);
SIZE ParseSize(LPCTSTR pstrValue);
bool ParseBool(LPCTSTR pstrValue);

}  // namespace DuiLib
