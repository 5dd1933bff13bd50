// CContainerUI: a control that holds children. It owns them (unless told not
// to), lays them over its inset area, places floating children at their
// fixed positions, clips their painting, passes the manager and visibility
// on to them and keeps optional vertical and horizontal scroll bars.
#pragma once

#include <unordered_set>

#include "duilib/control.h"
#include "duilib/ptr_array.h"

namespace DuiLib {

class CScrollBarUI;

class IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual CControlUI* GetItemAt(int iIndex) const = 0;
  virtual int GetItemIndex(CControlUI* pControl) const = 0;
  virtual bool SetItemIndex(CControlUI* pControl, int iIndex) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* pControl) = 0;
  virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
  virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  void DoEvent(TEventUI& event) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // A disabled container disables what it holds.
  void SetEnabled(bool bEnable = true) override;
  void SetMouseEnabled(bool bEnable = true) override;

  virtual RECT GetInset() const;
  virtual void SetInset(RECT rcInset);
  virtual int GetChildPadding() const;
  virtual void SetChildPadding(int iPadding);
  virtual UINT GetChildAlign() const;
  virtual void SetChildAlign(UINT iAlign);
  virtual UINT GetChildVAlign() const;
  virtual void SetChildVAlign(UINT iVAlign);
  virtual bool IsAutoDestroy() const;
  virtual void SetAutoDestroy(bool bAuto);
  virtual bool IsDelayedDestroy() const;
  virtual void SetDelayedDestroy(bool bDelayed);
  virtual bool IsMouseChildEnabled() const;
  virtual void SetMouseChildEnabled(bool bEnable = true);

  // The index of the nearest enabled, visible list item from iIndex on in
  // the given direction (then in the other one); -1 when there is none.
  virtual int FindSelectable(int iIndex, bool bForward = true) const;

  RECT GetClientPos() const override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE szPos, bool bMsg = true);
  virtual void SetScrollStepSize(int nSize);
  virtual int GetScrollStepSize() const;
  virtual void LineUp();
  virtual void LineDown();
  virtual void PageUp();
  virtual void PageDown();
  virtual void HomeUp();
  virtual void EndDown();
  virtual void LineLeft();
  virtual void LineRight();
  virtual void PageLeft();
  virtual void PageRight();
  virtual void HomeLeft();
  virtual void EndRight();
  virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
  virtual CScrollBarUI* GetVerticalScrollBar() const;
  virtual CScrollBarUI* GetHorizontalScrollBar() const;

 protected:
  // The child at i of this container's own list (not what a subclass that
  // keeps its items elsewhere answers through GetItemAt).
  CControlUI* ItemAt(int i) const { return static_cast<CControlUI*>(m_items.GetAt(i)); }
  // Takes the child at i out and frees it unless told not to.
  bool RemoveItem(int iIndex, bool bDoNotDestroy);
  // Readies a child that is being added: it joins this container's manager
  // (or gets this container as its parent without one) and is hidden while
  // the container is.
  void AdoptItem(CControlUI* pControl);

  // Places a floating child at its fixed position inside this container.
  virtual void SetFloatPos(int iIndex);
  // Shows or hides the scroll bars for the content size and places them.
  virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);

  CStdPtrArray m_items;
  // The same children, for the duplicate check of Add in constant time.
  std::unordered_set<const CControlUI*> m_itemSet;
  RECT m_rcInset;
  int m_iChildPadding;
  UINT m_iChildAlign;
  UINT m_iChildVAlign;
  bool m_bAutoDestroy;
  bool m_bDelayedDestroy;
  bool m_bMouseChildEnabled;
  int m_nScrollStepSize;
  CScrollBarUI* m_pVerticalScrollBar;
  CScrollBarUI* m_pHorizontalScrollBar;
  CDuiString m_sVerticalScrollBarStyle;
  CDuiString m_sHorizontalScrollBarStyle;
};

}  // namespace DuiLib
