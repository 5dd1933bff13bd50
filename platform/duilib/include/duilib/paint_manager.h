// CPaintManagerUI: owns the control tree of one window. It lays the tree out
// and paints it, turns window messages into control events (mouse, keys,
// focus, capture, timers), raises notifications synchronously or
// asynchronously, and keeps the window's resources (fonts, images, default
// attributes, styles, option groups).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "duilib/control.h"
#include "duilib/dpi.h"
#include "duilib/notify.h"
#include "duilib/ptr_array.h"
#include "duilib/resources.h"

namespace DuiLib {

// Private window message that drains the asynchronous notification queue.
constexpr UINT WM_DUI_ASYNC_NOTIFY = 0x8000 + 0x0D01;  // WM_APP + 0xD01

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  DUI_DECLARE_NON_COPYABLE(CPaintManagerUI);

  // ---- process-wide settings ----
  static HINSTANCE GetInstance();
  static void SetInstance(HINSTANCE hInst);
  // The program folder, with a trailing separator.
  static CDuiString GetInstancePath();
  static CDuiString GetCurrentPath();
  static void SetCurrentPath(LPCTSTR pStrPath);
  // Folder that skin files and images are resolved against (trailing
  // separator added when missing).
  static const CDuiString& GetResourcePath();
  static void SetResourcePath(LPCTSTR pStrPath);
  // Receives every message the kit logs (bad skins, missing images, ...);
  // they also go to standard error.
  static void SetLogHook(std::function<void(const std::wstring&)> hook);
  static void Log(const std::wstring& message);
  // Runs the message loop of the calling thread until WM_QUIT.
  static void MessageLoop();
  static bool TranslateMessage(const LPMSG pMsg);
  static void Term();

  // ---- window ----
  void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
  HWND GetPaintWindow() const;
  // The window that shows the tooltip of the control under the mouse (a
  // control's "tooltip" text, after the mouse has rested on it); null until
  // the first one is shown.
  HWND GetTooltipWindow() const;
  // A DC for measuring text (the window's surface is only drawn in WM_PAINT).
  HDC GetPaintDC() const;
  LPCTSTR GetName() const;
  POINT GetMousePos() const;
  SIZE GetClientSize() const;
  SIZE GetInitSize();
  void SetInitSize(int cx, int cy);
  RECT& GetSizeBox();
  void SetSizeBox(RECT& rcSizeBox);
  RECT& GetCaptionRect();
  void SetCaptionRect(RECT& rcCaption);
  SIZE GetRoundCorner() const;
  void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const;
  void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const;
  void SetMaxInfo(int cx, int cy);
  // Windows here are never layered: paint children need no registration.
  bool IsLayered() const { return false; }
  bool AddPaintChildWnd(HWND) { return true; }
  bool RemovePaintChildWnd(HWND) { return true; }
  bool IsShowUpdateRect() const { return false; }
  CDPI* GetDPIObj();
  void SetDPI(int iDPI);

  // ---- resources ----
  void UseParentResource(CPaintManagerUI* pm);
  CPaintManagerUI* GetParentResource() const;

  DWORD GetDefaultDisabledColor() const;
  void SetDefaultDisabledColor(DWORD dwColor);
  DWORD GetDefaultFontColor() const;
  void SetDefaultFontColor(DWORD dwColor);
  DWORD GetDefaultLinkFontColor() const;
  void SetDefaultLinkFontColor(DWORD dwColor);
  DWORD GetDefaultSelectedBkColor() const;
  void SetDefaultSelectedBkColor(DWORD dwColor);

  TFontInfo* GetDefaultFontInfo();
  void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                      bool bShared = false);
  DWORD GetCustomFontCount(bool bShared = false) const;
  HFONT AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                bool bShared = false);
  HFONT GetFont(int id);
  HFONT GetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
  int GetFontIndex(HFONT hFont, bool bShared = false);
  bool FindFont(HFONT hFont);
  TFontInfo* GetFontInfo(int id);
  TFontInfo* GetFontInfo(HFONT hFont);
  void RemoveAllFonts(bool bShared = false);

  const TImageInfo* GetImage(LPCTSTR bitmap);
  const TImageInfo* GetImageEx(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, bool bUseHSL = false);
  const TImageInfo* AddImage(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, bool bUseHSL = false,
                             bool bShared = false);
  bool RemoveImage(LPCTSTR bitmap, bool bShared = false);
  void RemoveAllImages(bool bShared = false);
  // The native path of a resource file named relative to the resource path
  // (backslashes allowed, letter case of existing entries ignored); empty
  // when no such file exists.
  static std::string ResolveResourceFile(LPCTSTR pStrFile);

  void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList, bool bShared = false);
  LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;
  bool RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool bShared = false);
  void RemoveAllDefaultAttributeList(bool bShared = false);

  void AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared = false);
  LPCTSTR GetStyle(LPCTSTR pName) const;
  bool RemoveStyle(LPCTSTR pName, bool bShared = false);
  void RemoveAllStyle(bool bShared = false);

  void AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr);
  LPCTSTR GetWindowCustomAttribute(LPCTSTR pstrName) const;
  bool RemoveWindowCustomAttribute(LPCTSTR pstrName);
  void RemoveAllWindowCustomAttribute();

  // ---- the tree ----
  bool AttachDialog(CControlUI* pControl);
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  // Forgets every reference to a control that is going away (focus, hover,
  // capture, timers, post-paint, option groups, queued notifications).
  void ReapObjects(CControlUI* pControl);

  bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  CStdPtrArray* GetOptionGroup(LPCTSTR pStrGroupName);
  void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
  void RemoveAllOptionGroups();

  CControlUI* GetFocus() const;
  void SetFocus(CControlUI* pControl, bool bFocusWnd = true);
  void SetFocusNeeded(CControlUI* pControl);
  // Moves the focus to the next (or previous) control that takes the Tab
  // key, wrapping around; false when there is none.
  bool SetNextTabControl(bool bForward = true);

  // Per-control timers: they arrive at the control as UIEVENT_TIMER events
  // with wParam the control's timer id, and by default become "timer"
  // notifications.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured();

  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  // Synchronous notifications run on the calling thread; asynchronous ones
  // may be raised from any thread and are delivered on the window's thread,
  // in the order they were raised.
  void SendNotify(TNotifyUI& Msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool bAsync = false);
  // Delivers the queued asynchronous notifications (run on the window's
  // thread when its private message arrives).
  void DrainAsyncNotify();

  bool AddPreMessageFilter(IMessageFilterUI* pFilter);
  bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);

  int GetPostPaintCount() const;
  bool AddPostPaint(CControlUI* pControl);
  bool RemovePostPaint(CControlUI* pControl);
  bool SetPostPaintIndex(CControlUI* pControl, int iIndex);

  void AddDelayedCleanup(CControlUI* pControl);

  CControlUI* GetRoot() const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindControl(LPCTSTR pstrName) const;
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);
  CStdPtrArray* FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass);

  void NeedUpdate();
  void Invalidate();
  void Invalidate(RECT& rcItem);
  // The area invalidated since the last paint (the union of the rectangles).
  RECT GetInvalidRect() const;

  // Lays the tree out for the client area when needed and paints the part
  // rcPaint of it into hDC (WM_PAINT does this with the window's DC).
  void PaintToDC(HDC hDC, const RECT& rcPaint);
  // Lays the tree out for the client area now when anything needs it.
  void UpdateLayout();

  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

 private:
  struct TimerInfo {
    CControlUI* pSender;
    UINT nLocalID;
    UINT_PTR uWinTimer;
    bool bKilled;
  };
  struct FontSet {
    std::map<int, std::unique_ptr<TFontInfo>> fonts;
    std::unique_ptr<TFontInfo> defaultFont;
  };

  RECT ClientRect() const;
  void DispatchNotify(TNotifyUI& msg);
  void HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void ShowToolTipOf(CControlUI* pControl, POINT pt);
  void HideToolTip();
  void SendEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam, LPARAM lParam, TCHAR chKey = 0);
  WORD KeyState() const;
  TFontInfo* MakeFontInfo(LPCTSTR name, int size, bool bold, bool underline, bool italic);
  void CollectTabStops(CControlUI* pControl, std::vector<CControlUI*>& out) const;
  void SetMousePos(POINT pt);
  void RunDelayedCleanup();
  void RequestDrain();

  HWND m_hWndPaint = nullptr;
  HDC m_hDcMeasure = nullptr;
  CDuiString m_sName;
  // Last mouse position, packed; read by notifications raised on any thread.
  std::atomic<long long> m_llLastMousePos{0};
  SIZE m_szMinWindow{0, 0};
  SIZE m_szMaxWindow{0, 0};
  SIZE m_szInitWindowSize{0, 0};
  RECT m_rcSizeBox{0, 0, 0, 0};
  SIZE m_szRoundCorner{0, 0};
  RECT m_rcCaption{0, 0, 0, 0};
  RECT m_rcInvalid{0, 0, 0, 0};
  CDPI m_dpi;

  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  CControlUI* m_pEventKey = nullptr;
  bool m_bFirstLayout = true;
  bool m_bUpdateNeeded = false;
  bool m_bFocusNeeded = false;
  bool m_bMouseTracking = false;
  HWND m_hwndTooltip = nullptr;
  CControlUI* m_pTipFor = nullptr;  // whose tooltip is shown
  bool m_bMouseCapture = false;
  bool m_bPainting = false;

  std::vector<IMessageFilterUI*> m_aPreMessageFilters;
  std::vector<IMessageFilterUI*> m_aMessageFilters;
  std::vector<CControlUI*> m_aPostPaintControls;
  std::vector<CControlUI*> m_aDelayedCleanup;
  std::vector<TimerInfo> m_aTimers;
  UINT_PTR m_uNextTimerID = 0x1000;
  std::map<std::wstring, CStdPtrArray> m_mOptionGroup;
  CStdPtrArray m_aFoundControls;

  mutable std::mutex m_notifierLock;  // notifiers may be used from workers
  std::vector<INotifyUI*> m_aNotifiers;
  std::mutex m_asyncLock;
  std::deque<TNotifyUI> m_aAsyncNotify;
  bool m_bAsyncPosted = false;

  CPaintManagerUI* m_pParentResourcePM = nullptr;
  DWORD m_dwDefaultDisabledColor = 0xFF797979;
  DWORD m_dwDefaultFontColor = 0xFFFFFFFF;
  DWORD m_dwDefaultLinkFontColor = 0xFF00A2E8;
  DWORD m_dwDefaultSelectedBkColor = 0xFF00A2E8;
  FontSet m_fonts;
  std::map<std::wstring, std::unique_ptr<TImageInfo>> m_mImageHash;
  std::map<std::wstring, std::wstring> m_mDefaultAttrHash;
  std::map<std::wstring, std::wstring> m_mStyleHash;
  std::map<std::wstring, std::wstring> m_mWindowCustomAttrHash;
};

}  // namespace DuiLib
