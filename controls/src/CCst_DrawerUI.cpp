/*
 * A thin strip of three buttons that behave as one handle and switch a drawer between out and
 * back. Setting Cst_style builds the strip, and OnButtonEvent then mirrors the mouse events of one
 * button onto all three. A release flips m_nOut, swaps the middle button's arrow and notifies the
 * window; the strip itself moves no drawer, that is left to whoever receives "DrawerOut" or
 * "DrawerBack".
 */
#include "controls/CCst_DrawerUI.h"

#include <string>

using namespace DuiLib;

namespace {

// The arrow images of the middle button by style (left, up, right, down):
// normal, hot and pushed, shown while the drawer is out.
constexpr const wchar_t* kOutArrows[4] = {L"VL", L"HU", L"VR", L"HD"};
// ... and while it is back: the opposite direction.
constexpr const wchar_t* kBackArrows[4] = {L"VR", L"HD", L"VL", L"HU"};

// The state letter is N, H or P for normal, hot or pushed: L"VL" with L'H' gives
// file='skin\res\VLHDrawer.png'.
std::wstring Image(const wchar_t* direction, wchar_t state) {
  return std::wstring(L"file='skin\\res\\") + direction + state + L"Drawer.png' ";
}

bool Horizontal(int style) { return style == CCst_DrawerUI::kUp || style == CCst_DrawerUI::kDown; }

}  // namespace

LPCTSTR CCst_DrawerUI::GetClass() const { return L"CCst_DrawerUI"; }

LPVOID CCst_DrawerUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Drawer") == 0) return static_cast<CCst_DrawerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void CCst_DrawerUI::DoEvent(TEventUI& event) { CVerticalLayoutUI::DoEvent(event); }

void CCst_DrawerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto value = [&](LPCTSTR v) { return CompareNoCase(pstrValue, v) == 0; };
  if (CompareNoCase(pstrName, L"Cst_style") == 0) {
    if (value(L"left"))
      m_nStyle = kLeft;
    else if (value(L"up"))
      m_nStyle = kUp;
    else if (value(L"right"))
      m_nStyle = kRight;
    else if (value(L"down"))
      m_nStyle = kDown;
    // The style decides which way the strip lies, so the parts can only be made once it is known.
    BuildParts();
  } else if (CompareNoCase(pstrName, L"back_or_out") == 0) {
    if (value(L"out")) {
      m_nOut = 1;
    } else if (value(L"back")) {
      m_nOut = 0;
      // The buttons exist only after Cst_style has been handled, and BuildParts starts with the
      // out arrows, so Cst_style has to come before back_or_out for the arrow to follow.
      if (m_pButtons[1]) ShowArrow(false);
    }
  }
  CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CCst_DrawerUI::ShowArrow(bool out) {
  // Styles count from 1 and the tables from 0: style 1 takes VL while out and VR while back.
  const wchar_t* direction = (out ? kOutArrows : kBackArrows)[m_nStyle - 1];
  m_pButtons[1]->SetAttribute(L"normalimage", Image(direction, L'N').c_str());
  m_pButtons[1]->SetAttribute(L"hotimage", Image(direction, L'H').c_str());
  m_pButtons[1]->SetAttribute(L"pushedimage", Image(direction, L'P').c_str());
}

void CCst_DrawerUI::BuildParts() {
  const bool horizontal = Horizontal(m_nStyle);
  // Only the thickness is fixed, as height for a strip lying across and as width for an upright
  // one; the length is left to the parent's layout.
  SetAttribute(horizontal ? L"height" : L"width", L"13");
  m_pBar = horizontal ? static_cast<CContainerUI*>(new CHorizontalLayoutUI) : new CVerticalLayoutUI;
  const wchar_t* names[3] = {L"btn1", L"btn2", L"btn3"};
  for (int i = 0; i < 3; ++i) {
    m_pButtons[i] = new CCst_ButtonUI;
    m_pButtons[i]->SetName(names[i]);
  }
  for (int i : {0, 2}) {
    m_pButtons[i]->SetAttribute(L"bkcolor", L"#FF333333");
    m_pButtons[i]->SetAttribute(L"normalimage", L"file='skin\\res\\BKNDrawer.png' ");
    m_pButtons[i]->SetAttribute(L"hotimage", L"file='skin\\res\\BKHDrawer.png' ");
    m_pButtons[i]->SetAttribute(L"pushedimage", L"file='skin\\res\\BKPDrawer.png' ");
  }
  // The middle button is 30 long and the outer two have no fixed length, so they share what
  // remains.
  m_pButtons[1]->SetAttribute(horizontal ? L"width" : L"height", L"30");
  m_pButtons[1]->SetAttribute(L"bkcolor", L"#FF228899");
  ShowArrow(true);
  Add(m_pBar);
  for (CCst_ButtonUI* button : m_pButtons) {
    m_pBar->Add(button);
    button->OnEvent += MakeDelegate(this, &CCst_DrawerUI::OnButtonEvent);
  }
}

bool CCst_DrawerUI::OnButtonEvent(void* param) {
  const auto* event = static_cast<TEventUI*>(param);
  switch (event->Type) {
    case UIEVENT_MOUSEENTER:
      for (CCst_ButtonUI* b : m_pButtons) b->SetHot();
      break;
    case UIEVENT_MOUSELEAVE:
      for (CCst_ButtonUI* b : m_pButtons) b->ClearHot();
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      for (CCst_ButtonUI* b : m_pButtons) b->PressTogether();
      break;
    case UIEVENT_BUTTONUP: {
      // All three lose their captured flag here, before the sender's own handling of the release
      // runs. There is no check of the pointer position: a release that reaches this handler flips
      // the drawer.
      for (CCst_ButtonUI* b : m_pButtons) b->ReleaseAndActivate();
      m_nOut = m_nOut == 1 ? 0 : 1;
      ShowArrow(m_nOut == 1);
      // Sent after the state and the arrow have changed, so a receiver that queries the strip sees
      // the new state.
      if (m_pManager) m_pManager->SendNotify(this, m_nOut == 1 ? L"DrawerOut" : L"DrawerBack");
      Invalidate();
      break;
    }
    default:
      break;
  }
  // In the kit a delegate that returns true lets the button go on to its own DoEvent.
  return true;
}
