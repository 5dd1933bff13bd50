/*
 * Keeps a slider and a value edit on the same number. A slider release arrives as an event and is
 * written to the edit, while a change in the edit arrives as CST_EVENT_VALUE_SET and moves the
 * slider. The limits are set through this module so that both parts share one range, which starts
 * as -300 to 1080.
 */
#include "controls/CCst_ValAdjModual_UI.h"

#include "controls/ValueEvents.h"

using namespace DuiLib;

CCst_ValAdjModual_UI::CCst_ValAdjModual_UI()
    : m_pInner(new CCst_HorizontalLayoutUI),
      m_pColumn(new CCst_VerticalLayoutUI),
      m_pTopSpacer(new CCst_VerticalLayoutUI),
      m_pSlider(new CCst_Slider_UI),
      m_pBottomSpacer(new CCst_VerticalLayoutUI),
      m_pValueEdit(new CCst_ValueEdit_UI) {
  SetMaxValue(1080);
  SetMinValue(-300);
}

CCst_ValAdjModual_UI::~CCst_ValAdjModual_UI() {
  if (m_bAttached) return;
  delete m_pInner;
  delete m_pColumn;
  delete m_pTopSpacer;
  delete m_pSlider;
  delete m_pBottomSpacer;
  delete m_pValueEdit;
}

LPCTSTR CCst_ValAdjModual_UI::GetClass() const { return L"CCst_ValAdjModual_UI"; }

LPVOID CCst_ValAdjModual_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_ValAdjModual") == 0) return static_cast<CCst_ValAdjModual_UI*>(this);
  return CCst_HorizontalLayoutUI::GetInterface(pstrName);
}

void CCst_ValAdjModual_UI::SetMaxValue(int max) {
  m_pSlider->SetMaxValue(max);
  // With equal limits there is nothing to drag, so the mouse is switched off. Both setters repeat
  // this test, so the limits may be set in either order and the mouse comes back once they differ.
  m_pSlider->SetMouseEnabled(m_pSlider->GetMinValue() != m_pSlider->GetMaxValue());
  m_pValueEdit->Edit()->SetMax(max);
}

void CCst_ValAdjModual_UI::SetMinValue(int min) {
  m_pSlider->SetMinValue(min);
  m_pSlider->SetMouseEnabled(m_pSlider->GetMinValue() != m_pSlider->GetMaxValue());
  m_pValueEdit->Edit()->SetMin(min);
}

void CCst_ValAdjModual_UI::DoInit() {
  if (!m_bAttached) {
    // Set along with the first insertion, since from here the containers own the parts and the
    // destructor must not delete them.
    m_bAttached = true;
    Add(m_pInner);
    m_pInner->Add(m_pColumn);
    m_pColumn->Add(m_pTopSpacer);
    m_pColumn->Add(m_pSlider);
    m_pColumn->Add(m_pBottomSpacer);
    m_pInner->Add(m_pValueEdit);
  }
  SetFixedHeight(m_pValueEdit->GetFixedHeight());
  SetAttribute(L"inset", L"8,0,8,0");
  SetAttribute(L"bkcolor", L"#FF333333");
  SetAttribute(L"bordercolor", L"#FFAA5555");
  SetAttribute(L"bordersize", L"0");
  m_pSlider->SetFixedWidth(110);
  m_pSlider->SetFixedHeight(14);
  m_pSlider->SetAttribute(L"bkimage", L"file='skin\\res\\slider_gray.png' corner = '4,0,4,0'");
  m_pSlider->SetAttribute(L"foreimage", L"file='skin\\res\\slider_blue_2.png' corner = '4,0,0,0'");
  m_pSlider->SetAttribute(L"thumbimage", L"file='skin\\res\\thumb_n.png'");
  m_pSlider->SetAttribute(L"thumbhotimage", L"file='skin\\res\\thumb_p.png'");
  m_pSlider->SetAttribute(L"thumbpushedimage", L"file='skin\\res\\thumb_p.png'");
  m_pSlider->SetAttribute(L"thumbdisabledimage", L"file='skin\\res\\thumb_dis.png'");
  m_pSlider->SetAttribute(L"thumbsize", L"14,14");
  m_pSlider->SetAttribute(L"value", L"0");
}

void CCst_ValAdjModual_UI::DoEvent(TEventUI& event) {
  if (event.Type == CST_EVENT_SLIDER_RELEASED) {
    // The number travels as a WPARAM, and casting back to int restores its sign: -5 is widened
    // when sent and is -5 again here.
    m_nReleased = static_cast<int>(event.wParam);
    m_pValueEdit->SetValue(m_nReleased);
    return;
  }
  if (event.Type == CST_EVENT_VALUE_SET) {
    const int value = static_cast<int>(event.wParam);
    // An equal value is skipped, which ends the exchange when the edit reports a number that came
    // from the slider.
    if (m_pSlider->GetValue() != value) m_pSlider->SetValue(value);
    return;
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}
