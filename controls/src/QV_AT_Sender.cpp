/*
 * Builds a draggable panel that sends typed commands and shows the reply, with a column of buttons
 * for earlier commands. The constructor joins the controls into a tree; DoInit styles them, routes
 * the button events to DoEvent and fills the history from a file. A command starts from a history
 * button or from Return in the edit, and both ways end in Send, which notifies the manager; the
 * reply comes in through ShowResponse. The buttons themselves store the history: the shown ones,
 * from the top, are the list.
 */
#include "controls/QV_AT_Sender.h"

#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>

#include "app/TextTools.h"
#include "win32/input.h"

using namespace DuiLib;

namespace {

// All history buttons share this name, so DoEvent knows one by its name and takes the command from
// its text.
constexpr const wchar_t* kHistoryButtonName = L"AT_Sender_AT_BT";
constexpr const wchar_t* kCloseButtonName = L"AT_Sender_close";
// A relative path, so the file is looked up in the process's current directory.
constexpr const char* kHistoryFile = "./AT_List.ini";

// Used for comparing only; the history keeps commands in the case they were typed.
std::wstring Upper(const std::wstring& text) {
  std::wstring up = text;
  for (auto& c : up) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return up;
}

}  // namespace

QV_AT_Sender::QV_AT_Sender()
    : m_pMain(new CVerticalLayoutUI),
      m_pTitleRow(new CHorizontalLayoutUI),
      m_pTitle(new CLabelUI),
      m_pTitleSpacer(new CHorizontalLayoutUI),
      m_pClose(new CButtonUI),
      m_pBody(new CHorizontalLayoutUI),
      m_pLeftColumn(new CVerticalLayoutUI),
      m_pHistoryColumn(new CVerticalLayoutUI),
      m_pCommandRow(new CHorizontalLayoutUI),
      m_pCommandEdit(new CEditUI),
      m_pResponseRow(new CHorizontalLayoutUI),
      m_pResponseView(new CRichEditUI),
      m_pHistory{} {
  Add(m_pMain);
  m_pMain->Add(m_pTitleRow);
  m_pTitleRow->Add(m_pTitle);
  m_pTitleRow->Add(m_pTitleSpacer);
  m_pTitleRow->Add(m_pClose);
  m_pMain->Add(m_pBody);
  m_pBody->Add(m_pLeftColumn);
  m_pBody->Add(m_pHistoryColumn);
  m_pLeftColumn->Add(m_pCommandRow);
  m_pCommandRow->Add(m_pCommandEdit);
  m_pLeftColumn->Add(m_pResponseRow);
  m_pResponseRow->Add(m_pResponseView);
  for (auto*& button : m_pHistory) {
    button = new CButtonUI;
    m_pHistoryColumn->Add(button);
  }
  m_nDragMargin = 160;
}

QV_AT_Sender::~QV_AT_Sender() = default;

LPCTSTR QV_AT_Sender::GetClass() const { return L"QV_AT_Sender"; }

LPVOID QV_AT_Sender::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"QV_AT_Sender") == 0) return static_cast<QV_AT_Sender*>(this);
  return CCst_DragLayerUI::GetInterface(pstrName);
}

void QV_AT_Sender::Set(CControlUI* control, const wchar_t* name, const wchar_t* value) {
  m_sAttrName = name;
  m_sAttrValue = value;
  control->SetAttribute(m_sAttrName, m_sAttrValue);
}

// The order matters: InitRowsAndHistory hides all history buttons and LoadHistory then shows the
// ones that get a command, so loading first would leave them hidden. The drag margin is set again
// so that 160 holds whatever the base DoInit and InitLayer did to it.
void QV_AT_Sender::DoInit() {
  CCst_DragLayerUI::DoInit();
  InitLayer();
  InitFrame();
  InitRowsAndHistory();
  InitChildren();
  m_pClose->OnEvent += MakeDelegate(this, &QV_AT_Sender::OnChildEvent);
  for (CButtonUI* button : m_pHistory) button->OnEvent += MakeDelegate(this, &QV_AT_Sender::OnChildEvent);
  m_nDragMargin = 160;
  LoadHistory();
  m_pHistoryColumn->NeedUpdate();
}

void QV_AT_Sender::InitFrame() {
  Set(this, L"height", L"360");
  Set(this, L"width", L"560");
  Set(this, L"inset", L"8,8,8,8");
  Set(this, L"bordersize", L"1,1,1,1");
  Set(this, L"bordercolor", L"#FFAAAAAA");
  Set(this, L"bkcolor", L"#FF333333");
  Set(this, L"minheight", L"320");
  Set(this, L"minwidth", L"520");
}

void QV_AT_Sender::InitRowsAndHistory() {
  Set(m_pTitleRow, L"height", L"38");
  Set(m_pTitleRow, L"inset", L"12,1,0,0");
  Set(m_pHistoryColumn, L"width", L"260");
  Set(m_pHistoryColumn, L"inset", L"8,8,8,8");
  Set(m_pHistoryColumn, L"childpadding", L"8");
  Set(m_pHistoryColumn, L"vscrollbar", L"true");
  Set(m_pCommandRow, L"inset", L"8,8,8,8");
  Set(m_pCommandRow, L"height", L"45");
  Set(m_pResponseRow, L"inset", L"8,8,8,8");
  for (CButtonUI* button : m_pHistory) {
    Set(button, L"name", kHistoryButtonName);
    // Hidden means an empty slot: History and AddToHistory stop at the first button that is not
    // visible.
    Set(button, L"visible", L"false");
    Set(button, L"style", L"QV_Button");
    Set(button, L"font", L"7");
    Set(button, L"textpadding", L"4,0,4,0");
    Set(button, L"endellipsis", L"true");
    Set(button, L"align", L"left");
    Set(button, L"textcolor", L"#FFFFFFFF");
    Set(button, L"borderround", L"0");
    Set(button, L"height", L"35");
    Set(button, L"padding", L"0,0,15,0");
  }
}

void QV_AT_Sender::InitChildren() {
  Set(m_pTitle, L"font", L"7");
  Set(m_pTitle, L"text", L"AT Sender");
  Set(m_pTitle, L"textcolor", L"#FFFFFFFF");

  Set(m_pClose, L"visible", L"false");
  Set(m_pClose, L"name", kCloseButtonName);
  Set(m_pClose, L"width", L"39");
  Set(m_pClose, L"height", L"25");
  Set(m_pClose, L"tooltip", L"关闭");
  Set(m_pClose, L"normalimage", L"file='skin\\res\\btn_close_normal.png'");
  Set(m_pClose, L"hotimage", L"file='skin\\res\\btn_close_highlight.png'");
  Set(m_pClose, L"pushedimage", L"file='skin\\res\\btn_close_down.png'");

  Set(m_pCommandEdit, L"font", L"7");
  Set(m_pCommandEdit, L"textcolor", L"#FFFFFFFF");
  // The native colours are for the edit window that takes over while typing; they equal the drawn
  // ones, so the box keeps its look.
  Set(m_pCommandEdit, L"nativetextcolor", L"#FFFFFFFF");
  Set(m_pCommandEdit, L"bkcolor", L"#FF555555");
  Set(m_pCommandEdit, L"nativebkcolor", L"#FF555555");
  Set(m_pCommandEdit, L"bordercolor", L"#FFAAAAAA");
  Set(m_pCommandEdit, L"bordersize", L"1,1,1,1");

  m_pResponseView->VKD_vscroll();
  Set(m_pResponseView, L"name", L"AT_RECV_ED");
  Set(m_pResponseView, L"font", L"7");
  Set(m_pResponseView, L"textcolor", L"#FFFFFFFF");
  Set(m_pResponseView, L"nativetextcolor", L"#FFFFFFFF");
  Set(m_pResponseView, L"bkcolor", L"#FF555555");
  Set(m_pResponseView, L"nativebkcolor", L"#FF555555");
  Set(m_pResponseView, L"bordercolor", L"#FFAAAAAA");
  Set(m_pResponseView, L"bordersize", L"1,1,1,1");
  m_pResponseView->SetReadOnly(true);
  Set(m_pResponseView, L"readonly", L"true");
  Set(m_pResponseView, L"multiline", L"true");
  Set(m_pResponseView, L"vscrollbar", L"true");
  Set(m_pResponseView, L"hscrollbar", L"true");
  Set(m_pResponseView, L"autovscroll", L"true");
  Set(m_pResponseView, L"textpadding", L"4,3,4,3");
  m_pResponseView->VKD_vscroll();
}

// The event keeps the child as pSender, which is how DoEvent tells the buttons apart. In DuiLib,
// returning true lets the child handle the event as well.
bool QV_AT_Sender::OnChildEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// The notification is asynchronous, so it can be handled after this call has ended and `command`
// is gone. It therefore carries a heap copy in wParam, which becomes the handler's to delete.
// Without a manager nothing is sent or allocated.
void QV_AT_Sender::Send(const CDuiString& command) {
  if (!m_pManager) return;
  m_pManager->SendNotify(this, L"CST_DUIMES_SEND_AT", reinterpret_cast<WPARAM>(new CStringW(command.GetData())), 0,
                         true);
}

void QV_AT_Sender::DoEvent(TEventUI& event) {
  const CDuiString sender = event.pSender ? event.pSender->GetName() : CDuiString();
  // A history command is sent again without AddToHistory, since it is already in the list. The old
  // reply is cleared before sending, so it cannot pass for the answer to this command.
  if (event.Type == UIEVENT_BUTTONDOWN && sender == kHistoryButtonName) {
    const CDuiString text = event.pSender->GetText();
    if (!text.IsEmpty()) {
      m_pResponseView->SetText(L"");
      m_pCommandEdit->SetText(text);
      Send(text);
    }
    return;
  }
  if (event.Type == UIEVENT_BUTTONUP && sender == kCloseButtonName) {
    SetVisible(false);
    return;
  }
  // The wheel goes straight to the vertical layout, past the drag handling and the nearer base
  // classes.
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    CVerticalLayoutUI::DoEvent(event);
    return;
  }
  // There is no return in this branch: the key still goes on to HandleDrag and the base class. An
  // empty edit sends nothing and leaves the last reply in view.
  if (event.Type == UIEVENT_KEYDOWN && event.wParam == VK_RETURN && m_pCommandEdit->IsFocused()) {
    // Return reaches the panel as the key the command edit passes on, also
    // while a native edit window takes the typing.
    const CDuiString text = m_pCommandEdit->GetText();
    if (!text.IsEmpty()) {
      m_pResponseView->SetText(L"");
      AddToHistory(text);
      m_pHistoryColumn->NeedUpdate();
      Send(text);
    }
  }
  if (HandleDrag(event)) return;
  CCst_V_H_AdjLayoutUI::DoEvent(event);
}

// Completes a lone carriage return to a full line break: "A\rB" becomes "A\r\nB", while "A\r\nB"
// stays as it is. A carriage return at the very end gets nothing added. Null leaves the view
// unchanged; an empty reply clears it.
void QV_AT_Sender::ShowResponse(const wchar_t* reply) {
  if (!reply) return;
  std::wstring shown;
  for (const wchar_t* p = reply; *p; ++p) {
    shown += *p;
    if (*p == L'\r' && p[1] && p[1] != L'\n') shown += L'\n';
  }
  m_pResponseView->SetText(shown.c_str());
}

// `i` must be from 0 to kHistorySize - 1, as it is not checked. An empty command hides the slot.
// Both visibility flags are set because DuiLib's IsVisible needs both, and the history is read
// back through IsVisible.
void QV_AT_Sender::SetEntry(int i, const CDuiString& command) {
  CButtonUI* button = m_pHistory[i];
  button->SetText(command);
  button->SetToolTip(command);
  const bool shown = !command.IsEmpty();
  button->SetVisible(shown);
  button->SetInternVisible(shown);
  // Showing a button inside a hidden panel changes no visibility the kit
  // sees, so the column is laid out again here.
  m_pHistoryColumn->NeedUpdate();
}

std::vector<std::wstring> QV_AT_Sender::History() const {
  std::vector<std::wstring> commands;
  for (CButtonUI* button : m_pHistory) {
    if (!button->IsVisible()) break;
    commands.push_back(button->GetText().str());
  }
  return commands;
}

// Puts a new command in front and moves the others down one slot; a full list loses its last
// entry. Case is ignored when looking for duplicates: with AT, ATI in the list, "ati" changes
// nothing, while "ATZ" gives ATZ, AT, ATI.
void QV_AT_Sender::AddToHistory(const CDuiString& command) {
  const std::wstring typed = command.str();
  const std::wstring upper = Upper(typed);
  // The whole new list is gathered before any button is written, since SetEntry overwrites the
  // texts being read.
  std::vector<std::wstring> list{typed};
  for (CButtonUI* button : m_pHistory) {
    if (!button->IsVisible()) break;
    const std::wstring entry = button->GetText().str();
    if (Upper(entry) == upper) return;  // already there: the history keeps its order
    list.push_back(entry);
  }
  for (std::size_t i = 0; i < list.size() && i < kHistorySize; ++i) SetEntry(static_cast<int>(i), list[i].c_str());
}

// A file that cannot be opened gives no bytes and so an empty history. Text from the first zero
// byte on is dropped. All slots are written: those without an entry get an empty text, which hides
// them, and entries past kHistorySize are ignored.
void QV_AT_Sender::LoadHistory() {
  std::string bytes;
  if (std::ifstream file{kHistoryFile, std::ios::binary})
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (const auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  CStringArray entries;
  CTextTools::GetInstance()->ExtractEnclosed(CStringA(bytes.c_str()), '{', '}', entries);
  for (int i = 0; i < kHistorySize; ++i) SetEntry(i, i < entries.GetSize() ? entries.GetAt(i).GetString() : L"");
}
