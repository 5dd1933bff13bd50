/*
 * Offers a number for typing or for stepping with a minus and a plus button, and reports it to the
 * enclosing value module. DoInit assembles the parts, names them and subscribes to their events.
 * OnChildEvent passes those events to DoEvent, which recognises the buttons by name, updates the
 * edit and then sends the edit's value on.
 */
#include "controls/CCst_ValueEdit_UI.h"

#include <string>

#include "controls/ValueEvents.h"

using namespace DuiLib;

CCst_ValueEdit_UI::CCst_ValueEdit_UI()
    : m_pInner(new CCst_HorizontalLayoutUI),
      m_pEdit(new CCst_Edit_UI),
      m_pMinus(new CCst_ButtonUI),
      m_pPlus(new CCst_ButtonUI) {}

CCst_ValueEdit_UI::~CCst_ValueEdit_UI() {
  if (m_bAttached) return;
  delete m_pInner;
  delete m_pEdit;
  delete m_pMinus;
  delete m_pPlus;
}

LPCTSTR CCst_ValueEdit_UI::GetClass() const { return L"CCst_ValueEdit_UI"; }

LPVOID CCst_ValueEdit_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_ValueEdit") == 0) return static_cast<CCst_ValueEdit_UI*>(this);
  return CCst_HorizontalLayoutUI::GetInterface(pstrName);
}

void CCst_ValueEdit_UI::DoInit() {
  if (!m_bAttached) {
    m_bAttached = true;
    Add(m_pInner);
    m_pInner->Add(m_pEdit);
    m_pInner->Add(m_pMinus);
    m_pInner->Add(m_pPlus);
    // Subscribed inside the guard, because a second subscription would run the handler twice and a
    // press would step by 2.
    for (CControlUI* child : {static_cast<CControlUI*>(m_pEdit), static_cast<CControlUI*>(m_pMinus),
                              static_cast<CControlUI*>(m_pPlus)})
      child->OnEvent += MakeDelegate(this, &CCst_ValueEdit_UI::OnChildEvent);
  }
  SetAttribute(L"inset", L"0,0,0,0");
  SetAttribute(L"height", L"230");
  m_pInner->SetAttribute(L"childpadding", L"5");
  m_pEdit->SetAttribute(L"name", L"val_edit");
  m_pEdit->SetAttribute(L"edit_tx_or_val", L"1");
  m_pEdit->SetAttribute(L"bkcolor", L"#FF333333");
  m_pEdit->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pEdit->SetAttribute(L"bordercolor", L"#FFFFFFFF");
  m_pEdit->SetAttribute(L"borderround", L"2,2");
  m_pEdit->SetAttribute(L"bordersize", L"1");
  m_pEdit->SetAttribute(L"nativebkcolor", L"#FF333333");
  m_pEdit->SetAttribute(L"font", L"5");
  // DoEvent compares the sender with this name and with bt_plus, so the strings must change
  // together.
  m_pMinus->SetAttribute(L"name", L"bt_minus");
  m_pMinus->SetAttribute(L"bkcolor", L"#FFAAAAAA");
  m_pMinus->SetAttribute(L"width", L"30");
  m_pMinus->SetAttribute(L"normalimage", L"file='skin\\res\\bt_minus_n.png' ");
  m_pMinus->SetAttribute(L"pushedimage", L"file='skin\\res\\bt_minus_p.png' ");
  m_pPlus->SetAttribute(L"name", L"bt_plus");
  m_pPlus->SetAttribute(L"bkcolor", L"#FFAAAAAA");
  m_pPlus->SetAttribute(L"width", L"30");
  m_pPlus->SetAttribute(L"normalimage", L"file='skin\\res\\bt_plus_n.png' ");
  m_pPlus->SetAttribute(L"pushedimage", L"file='skin\\res\\bt_plus_p.png' ");
}

bool CCst_ValueEdit_UI::OnChildEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  // Returning true lets the child go on to handle the event itself; false would stop it there, and
  // the edit would not react to typing.
  return true;
}

void CCst_ValueEdit_UI::SetValue(int value) {
  // Values outside the range are ignored, not clamped, and the limits themselves are allowed: with
  // a minimum of -300, -300 is shown and -301 leaves the text as it is.
  if (value < m_pEdit->GetMin() || value > m_pEdit->GetMax()) return;
  m_pEdit->SetText(std::to_wstring(value).c_str());
}

void CCst_ValueEdit_UI::DoEvent(TEventUI& event) {
  // The search goes by class name, so this string must match what the module's GetClass returns.
  CControlUI* module = FindAncestorOfClass(this, L"CCst_ValAdjModual_UI");
  switch (event.Type) {
    case UIEVENT_BUTTONUP: {
      const CDuiString sender = event.pSender ? event.pSender->GetName() : CDuiString();
      if (sender == L"bt_minus" || sender == L"bt_plus") {
        // The step is written before the range is applied: a plus press at 1080 first writes 1081,
        // and ClampToRange then deals with it.
        m_pEdit->SetText(std::to_wstring(m_pEdit->GetValue() + (sender == L"bt_plus" ? 1 : -1)).c_str());
        m_pEdit->ClampToRange();
      }
      // Sent after the clamp, so the module gets the value the edit ended up with. A release on
      // the edit itself also reports.
      SendValueEvent(module, CST_EVENT_VALUE_SET, this, static_cast<WPARAM>(m_pEdit->GetValue()));
      break;
    }
    case CST_EVENT_VALUE_CHANGED:
      SendValueEvent(module, CST_EVENT_VALUE_SET, this, static_cast<WPARAM>(m_pEdit->GetValue()));
      break;
    case CST_EVENT_COMMIT:
      // Takes the focus away from the edit once the entry is committed.
      SetFocus();
      break;
    default:
      break;
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}
