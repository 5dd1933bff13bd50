// Constants of the UI kit: event types, control flags, find flags, state
// bits, control class names and notification types.
#pragma once

#include "win32/gdi.h"
#include "win32/messages.h"
#include "win32/types.h"
#include "win32/window_messages.h"

#define UILIB_API
#define DUI_DECLARE_NON_COPYABLE(T) \
  T(const T&) = delete;             \
  T& operator=(const T&) = delete

namespace DuiLib {

// Event types handed to CControlUI::Event / DoEvent. Controls of the
// application define their own types above UIEVENT__LAST.
enum EVENTTYPE_UI {
  UIEVENT__FIRST = 1,
  UIEVENT__KEYBEGIN,
  UIEVENT_KEYDOWN,
  UIEVENT_KEYUP,
  UIEVENT_CHAR,
  UIEVENT_SYSKEY,
  UIEVENT__KEYEND,
  UIEVENT__MOUSEBEGIN,
  UIEVENT_MOUSEMOVE,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSEHOVER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_RBUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_CONTEXTMENU,
  UIEVENT_SCROLLWHEEL,
  UIEVENT__MOUSEEND,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETFOCUS,
  UIEVENT_WINDOWSIZE,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
  UIEVENT_NOTIFY,
  UIEVENT_COMMAND,
  UIEVENT__LAST,
};

// Control flags (GetControlFlags).
constexpr UINT UIFLAG_TABSTOP = 0x00000001;
constexpr UINT UIFLAG_SETCURSOR = 0x00000002;
constexpr UINT UIFLAG_WANTRETURN = 0x00000004;

// FindControl flags.
constexpr UINT UIFIND_ALL = 0x00000000;
constexpr UINT UIFIND_VISIBLE = 0x00000001;
constexpr UINT UIFIND_ENABLED = 0x00000002;
constexpr UINT UIFIND_HITTEST = 0x00000004;
constexpr UINT UIFIND_UPDATETEST = 0x00000008;
constexpr UINT UIFIND_TOP_FIRST = 0x00000010;
constexpr UINT UIFIND_ME_FIRST = 0x80000000;

// State bits of buttons, options, edits and list items.
constexpr UINT UISTATE_FOCUSED = 0x00000001;
constexpr UINT UISTATE_SELECTED = 0x00000002;
constexpr UINT UISTATE_DISABLED = 0x00000004;
constexpr UINT UISTATE_HOT = 0x00000008;
constexpr UINT UISTATE_PUSHED = 0x00000010;
constexpr UINT UISTATE_READONLY = 0x00000020;
constexpr UINT UISTATE_CAPTURED = 0x00000040;

// Class names (GetClass) and interface names (GetInterface).
#define DUI_CTR_CONTROL L"Control"
#define DUI_CTR_CONTAINER L"Container"
#define DUI_CTR_VERTICALLAYOUT L"VerticalLayout"
#define DUI_CTR_HORIZONTALLAYOUT L"HorizontalLayout"
#define DUI_CTR_TABLAYOUT L"TabLayout"
#define DUI_CTR_LABEL L"Label"
#define DUI_CTR_TEXT L"Text"
#define DUI_CTR_BUTTON L"Button"
#define DUI_CTR_OPTION L"Option"
#define DUI_CTR_CHECKBOX L"CheckBox"
#define DUI_CTR_EDIT L"Edit"
#define DUI_CTR_RICHEDIT L"RichEdit"
#define DUI_CTR_COMBO L"Combo"
#define DUI_CTR_COMBOBOX L"ComboBox"
#define DUI_CTR_LIST L"List"
#define DUI_CTR_LISTHEADER L"ListHeader"
#define DUI_CTR_LISTHEADERITEM L"ListHeaderItem"
#define DUI_CTR_LISTELEMENT L"ListElement"
#define DUI_CTR_LISTLABELELEMENT L"ListLabelElement"
#define DUI_CTR_LISTTEXTELEMENT L"ListTextElement"
#define DUI_CTR_LISTBODY L"ListBody"
#define DUI_CTR_PROGRESS L"Progress"
#define DUI_CTR_SLIDER L"Slider"
#define DUI_CTR_SCROLLBAR L"ScrollBar"
#define DUI_CTR_ILISTOWNER L"IListOwner"
#define DUI_CTR_ILIST L"IList"
#define DUI_CTR_LISTITEM L"ListItem"
#define DUI_CTR_ICONTAINER L"IContainer"

// Notification types (TNotifyUI::sType).
#define DUI_MSGTYPE_CLICK L"click"
#define DUI_MSGTYPE_SELECTCHANGED L"selectchanged"
#define DUI_MSGTYPE_ITEMSELECT L"itemselect"
#define DUI_MSGTYPE_ITEMCLICK L"itemclick"
#define DUI_MSGTYPE_ITEMACTIVATE L"itemactivate"
#define DUI_MSGTYPE_PREDROPDOWN L"predropdown"
#define DUI_MSGTYPE_DROPDOWN L"dropdown"
#define DUI_MSGTYPE_TIMER L"timer"
#define DUI_MSGTYPE_RETURN L"return"
#define DUI_MSGTYPE_TEXTCHANGED L"textchanged"
#define DUI_MSGTYPE_VALUECHANGED L"valuechanged"
#define DUI_MSGTYPE_MOVEVALUECHANGED L"movevaluechanged"
#define DUI_MSGTYPE_WINDOWINIT L"windowinit"
#define DUI_MSGTYPE_SETFOCUS L"setfocus"
#define DUI_MSGTYPE_KILLFOCUS L"killfocus"
#define DUI_MSGTYPE_SCROLL L"scroll"
#define DUI_MSGTYPE_TABSELECT L"tabselect"
#define DUI_MSGTYPE_HEADERCLICK L"headerclick"
#define DUI_MSGTYPE_MENU L"menu"
#define DUI_MSGTYPE_LINK L"link"

// Messages a paint window reflects back to the child window that sent them
// (edit overlays handle their own change notices and colour requests).
constexpr UINT OCM__BASE = WM_USER + 0x1C00;
constexpr UINT OCM_COMMAND = OCM__BASE + WM_COMMAND;
constexpr UINT OCM_CTLCOLOREDIT = OCM__BASE + WM_CTLCOLOREDIT;
constexpr UINT OCM_CTLCOLORSTATIC = OCM__BASE + WM_CTLCOLORSTATIC;

// Where a window's skin comes from. Only files exist here: the others are
// accepted and read as files too.
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,
  UILIB_ZIP,
  UILIB_RESOURCE,
  UILIB_ZIPRESOURCE,
};

// Scroll bar line and page steps, in pixels.
constexpr int DEFAULT_SCROLLBAR_SIZE = 16;
constexpr int DEFAULT_TIMERID = 10;

}  // namespace DuiLib
