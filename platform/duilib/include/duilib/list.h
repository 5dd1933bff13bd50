// Lists: CListUI (a header and a scrolling body of elements), the header and
// its items, and the elements CListLabelElementUI (one text) and
// CListTextElementUI (one text per column). A list owner (list or combo)
// keeps the shared item look in TListInfoUI and the current selection.
#pragma once

#include <vector>

#include "duilib/horizontal_layout.h"
#include "duilib/label.h"
#include "duilib/vertical_layout.h"

namespace DuiLib {

// Defines the contract between a list owner and its rows, and the list controls built on it. A row
// keeps its own index, selected flag and button state, and reaches its owner through an interface
// pointer, which gives it the shared look and the column rectangles. The list pairs a header with
// a body that points back to it. A row needs SetOwner and SetIndex before it can rely on its
// owner's look or its own position.
constexpr int UILIST_MAX_COLUMNS = 32;

// One record serves the rows of an owner, so changing a field changes what each of them reads
// next. Colours are 0xAARRGGBB: 0xFF00A2E8 has alpha 0xFF and is opaque, while 0 has alpha 0.
struct TListInfoUI {
  int nColumns = 0;
  // Fixed storage, so nColumns must stay within 0 to UILIST_MAX_COLUMNS; with 32 columns the valid
  // indexes are 0 to 31, and index 32 would run past the array.
  RECT rcColumn[UILIST_MAX_COLUMNS] = {};
  int nFont = -1;
  // DT_VCENTER only takes effect together with DT_SINGLELINE, so dropping the single-line flag
  // also loses the vertical centring.
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT rcTextPadding{0, 0, 0, 0};
  DWORD dwTextColor = 0xFFFFFFFF;
  DWORD dwBkColor = 0;
  CDuiString sBkImage;
  bool bAlternateBk = false;
  DWORD dwSelectedTextColor = 0xFFFFFFFF;
  DWORD dwSelectedBkColor = 0xFF00A2E8;
  CDuiString sSelectedImage;
  DWORD dwHotTextColor = 0xFFFFFFFF;
  DWORD dwHotBkColor = 0xFF3A3A3A;
  CDuiString sHotImage;
  DWORD dwDisabledTextColor = 0xFF797979;
  DWORD dwDisabledBkColor = 0;
  DWORD dwLineColor = 0;
  bool bShowRowLine = false;
  bool bShowColumnLine = false;
  bool bShowHtml = false;
  bool bMultiExpandable = false;
};

class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
};

class CListHeaderUI;

class IListUI : public IListOwnerUI {
 public:
  virtual CListHeaderUI* GetHeader() const = 0;
  virtual CContainerUI* GetList() const = 0;
  virtual bool ExpandItem(int iIndex, bool bExpand = true) = 0;
  virtual int GetExpandedItem() const = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  // Takes a control, while GetOwner returns an IListOwnerUI. CControlUI does not derive from that
  // interface, so an implementation has to obtain the interface from the control and cannot simply
  // assign the pointer.
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true) = 0;
  virtual bool IsExpanded() const = 0;
  virtual bool Expand(bool bExpand = true) = 0;
  virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;
};

// Declared ahead because CListUI and the body point at each other. Until the body's full
// definition is seen, the compiler cannot convert it to CContainerUI, so GetList cannot be defined
// inside CListUI.
class CListBodyUI;
class CListHeaderUI;

class CListUI : public CVerticalLayoutUI, public IListUI {
 public:
  CListUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  UINT GetControlFlags() const override;
  // The two bases of a list sit at different addresses. The result is untyped, so the list must be
  // cast to the requested type before it becomes LPVOID, and the caller must cast back to exactly
  // that type.
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool GetScrollSelect() const;
  void SetScrollSelect(bool bScrollSelect);
  int GetCurSel() const override;
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;

  CListHeaderUI* GetHeader() const override;
  CContainerUI* GetList() const override;
  TListInfoUI* GetListInfo() override;

  // Items go to the body; a CListHeaderUI replaces the header; header items
  // go to the header.
  CControlUI* GetItemAt(int iIndex) const override;
  int GetItemIndex(CControlUI* pControl) const override;
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  int GetCount() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  void EnsureVisible(int iIndex);
  void Scroll(int dx, int dy);

  int GetChildPadding() const override;
  void SetChildPadding(int iPadding) override;

  void SetItemFont(int index);
  void SetItemTextStyle(UINT uStyle);
  void SetItemTextPadding(RECT rc);
  void SetItemTextColor(DWORD dwTextColor);
  void SetItemBkColor(DWORD dwBkColor);
  void SetItemSelectedTextColor(DWORD dwTextColor);
  void SetItemSelectedBkColor(DWORD dwBkColor);
  void SetItemHotTextColor(DWORD dwTextColor);
  void SetItemHotBkColor(DWORD dwBkColor);
  void SetItemDisabledTextColor(DWORD dwTextColor);
  void SetItemLineColor(DWORD dwLineColor);
  void SetItemShowRowLine(bool bShowLine);
  void SetItemShowColumnLine(bool bShowLine);
  bool IsItemShowHtml();
  void SetItemShowHtml(bool bShowHtml = true);
  void SetMultiExpanding(bool bMultiExpandable);
  int GetExpandedItem() const override;
  bool ExpandItem(int iIndex, bool bExpand = true) override;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // This one method overrides both the control's DoEvent and the one in IListOwnerUI, so events
  // sent to the list as a control and events passed through an owner pointer arrive here alike.
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  SIZE GetScrollPos() const override;
  SIZE GetScrollRange() const override;
  void SetScrollPos(SIZE szPos, bool bMsg = true) override;
  void LineUp() override;
  void LineDown() override;
  void PageUp() override;
  void PageDown() override;
  void HomeUp() override;
  void EndDown() override;
  void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false) override;
  CScrollBarUI* GetVerticalScrollBar() const override;
  CScrollBarUI* GetHorizontalScrollBar() const override;

 protected:
  bool m_bScrollSelect;
  int m_iCurSel;
  int m_iExpandedItem;
  CListBodyUI* m_pList;
  CListHeaderUI* m_pHeader;
  TListInfoUI m_ListInfo;
};

class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* pOwner);
  void SetScrollPos(SIZE szPos, bool bMsg = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;

 protected:
  CListUI* m_pOwner;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  CListHeaderUI();
  static CControlUI* CreateControl();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

class CListHeaderItemUI : public CControlUI {
 public:
  CListHeaderItemUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void SetEnabled(bool bEnable = true) override;
  bool IsDragable() const;
  void SetDragable(bool bDragable);
  DWORD GetSepWidth() const;
  void SetSepWidth(int iWidth);
  DWORD GetTextStyle() const;
  void SetTextStyle(UINT uStyle);
  DWORD GetTextColor() const;
  void SetTextColor(DWORD dwTextColor);
  void SetTextPadding(RECT rc);
  RECT GetTextPadding() const;
  void SetFont(int index);
  bool IsShowHtml();
  void SetShowHtml(bool bShowHtml = true);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  RECT GetThumbRect() const;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  POINT ptLastMouse;
  bool m_bDragable;
  UINT m_uButtonState;
  int m_iSepWidth;
  DWORD m_dwTextColor;
  int m_iFont;
  UINT m_uTextStyle;
  bool m_bShowHtml;
  RECT m_rcTextPadding;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sSepImage;
};

// Stays abstract because it does not implement DrawItemText from IListItemUI; only subclasses that
// supply it can be created, so there is no CreateControl here.
class CListElementUI : public CControlUI, public IListItemUI {
 public:
  CListElementUI();

  LPCTSTR GetClass() const override;
  UINT GetControlFlags() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetEnabled(bool bEnable = true) override;

  int GetIndex() const override;
  void SetIndex(int iIndex) override;
  IListOwnerUI* GetOwner() override;
  void SetOwner(CControlUI* pOwner) override;
  void SetVisible(bool bVisible = true) override;
  bool IsSelected() const override;
  bool Select(bool bSelect = true) override;
  bool IsExpanded() const override;
  bool Expand(bool bExpand = true) override;

  void Invalidate();
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DrawItemBk(HDC hDC, const RECT& rcItem);

 protected:
  // The colour of the item's text in the owner's list: disabled, selected,
  // hot or plain.
  DWORD ItemTextColor(const TListInfoUI& info) const;

  // Stored in the row, not worked out from its place, so rows after an insertion or removal have
  // to be renumbered through SetIndex: removing row 1 of four means that rows 2 and 3 must become
  // 1 and 2.
  int m_iIndex;
  bool m_bSelected;
  UINT m_uButtonState;
  IListOwnerUI* m_pOwner;
};

class CListLabelElementUI : public CListElementUI {
 public:
  CListLabelElementUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  // CListTextElementUI inherits this without overriding it, so the difference between one text and
  // a text per column has to come from the virtual DrawItemText.
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

class CListTextElementUI : public CListLabelElementUI {
 public:
  CListTextElementUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  // Declaring GetText and SetText with a column index hides the inherited one-text versions from
  // name lookup. The using declarations below bring them back; without them, SetText with a single
  // string would not compile on this type.
  CDuiString GetText(int iIndex) const;
  void SetText(int iIndex, LPCTSTR pstrText);
  using CListLabelElementUI::GetText;
  using CListLabelElementUI::SetText;
  void SetOwner(CControlUI* pOwner) override;

  SIZE EstimateSize(SIZE szAvailable) override;
  void DrawItemText(HDC hDC, const RECT& rcItem) override;

 protected:
  // Has its own length, which the type does not tie to nColumns, so a column index must be checked
  // against the vector too: with two texts, only 0 and 1 exist.
  std::vector<CDuiString> m_aTexts;
  // A second view of the owner, since the inherited m_pOwner is only an IListOwnerUI, which lacks
  // the header and body. Both pointers must change together, hence the SetOwner override.
  IListUI* m_pOwnerList;
};

}  // namespace DuiLib
