/*
 * Turns a tag name into a new control for the main window. CDuiFrameWnd::CreateControl hands the
 * tag to CreateWorkbenchControl, which walks kTags from the top and calls the creator stored
 * beside the first match. A null result means that this table builds nothing for the tag and
 * leaves it to the kit. To add a control, include its header and add a row; the lookup itself
 * stays as it is.
 */
#include "orvessa/ControlFactory.h"

#include <string_view>

#include "controls/CCst_ButtonUI.h"
#include "controls/CCst_ComboUI.h"
#include "controls/CCst_DrawerUI.h"
#include "controls/CCst_Edit_UI.h"
#include "controls/CCst_H4V3CO_UI.h"
#include "controls/CCst_HPopCardUI.h"
#include "controls/CCst_H_CenterLayoutUI.h"
#include "controls/CCst_LabelUI.h"
#include "controls/CCst_OptionUI.h"
#include "controls/CCst_Pic_CardUI.h"
#include "controls/CCst_TabCoUI.h"
#include "controls/CCst_TxVAM_UI.h"
#include "controls/CCst_VPopUI.h"
#include "controls/CCst_V_CenterLayoutUI.h"
#include "controls/CCst_V_H_AdjLayoutUI.h"
#include "controls/CCst_ValAdjModual_UI.h"
#include "controls/CCst_ValueEdit_UI.h"
#include "controls/QV_AT_Sender.h"
#include "controls/QV_Chart.h"
#include "controls/QV_Chart_MultiLine.h"
#include "controls/QV_Chart_Signal.h"
#include "controls/QV_Collocation_List.h"
#include "controls/QV_EditBar.h"
#include "controls/QV_EditList.h"
#include "controls/QV_EditList_EX.h"
#include "controls/QV_List.h"
#include "controls/QV_SelectBar.h"
#include "controls/QV_SelectPanel.h"
#include "controls/QV_Signal_Intensity_Bar.h"
#include "controls/UIControlEx.h"
#include "orvessa/SkinTag.h"

using namespace DuiLib;

namespace {

// Gives controls of different classes one creator signature, so that a plain function pointer in
// the table can stand for any of them. The new object belongs to the caller, and Control must
// derive from CControlUI and be constructible without arguments.
template <class Control>
CControlUI* Make() {
  return new Control;
}

// Pairs a tag with its creator; both are constants, so the table is built at compile time and
// needs no start-up step.
struct TagEntry {
  const wchar_t* tag;
  CControlUI* (*create)();  // null: not built yet, the kit decides
};

// The first matching tag wins. "QV_Chart" is also registered with the kit's
// factory as a plain control by the main window; the window asks this table
// first, so the tag builds the chart.
constexpr TagEntry kTags[] = {
    {L"Cst_Drawer", &Make<CCst_DrawerUI>},
    {L"Cst_Button", &Make<CCst_ButtonUI>},
    {L"Cst_Label", &Make<CCst_LabelUI>},
    {L"Cst_H_CenterLayout", &Make<CCst_H_CenterLayoutUI>},
    {L"Cst_V_CenterLayout", &Make<CCst_V_CenterLayoutUI>},
    {L"Cst_HPopCard", &Make<CCst_HPopCardUI>},
    {L"Cst_VPop", &Make<CCst_VPopUI>},
    {L"Cst_TabCo", &Make<CCst_TabCoUI>},
    {L"Cst_V_H_AdjLayout", &Make<CCst_V_H_AdjLayoutUI>},
    {L"Cst_ValueEdit", &Make<CCst_ValueEdit_UI>},
    {L"Cst_Edit", &Make<CCst_Edit_UI>},
    {L"Cst_ValAdjModual", &Make<CCst_ValAdjModual_UI>},
    {L"Cst_TxVAM", &Make<CCst_TxVAM_UI>},
    {L"Cst_H4V3CO", &Make<CCst_H4V3CO_UI>},
    {L"ControlEx", &Make<UIControlEx>},
    {L"Cst_Pic_Card", &Make<CCst_Pic_CardUI>},
    {L"Cst_Option", &Make<CCst_OptionUI>},
    {L"QV_Collocation_List", &Make<QV_Collocation_List>},
    {L"QV_Chart", &Make<QV_Chart>},
    {L"QV_Chart_Signal", &Make<QV_Chart_Signal>},
    {L"QV_Chart_MultiLine", &Make<QV_Chart_MultiLine>},
    {L"QV_SelectBar", &Make<QV_SelectBar>},
    {L"QV_SelectPanel", &Make<QV_SelectPanel>},
    {L"QV_EditBar", &Make<QV_EditBar>},
    {L"QV_EditList", &Make<QV_EditList>},
    {L"QV_List", &Make<QV_List>},
    {L"QV_Signal_Intensity_Bar", &Make<QV_Signal_Intensity_Bar>},
    {L"QV_AT_Sender", &Make<QV_AT_Sender>},
    {L"CCst_ComboUI", &Make<CCst_ComboUI>},
    {L"QV_EditList_EX", &Make<QV_EditList_EX>},
};

}  // namespace

CControlUI* CreateWorkbenchControl(LPCTSTR tag) {
  if (!tag) return nullptr;
  for (const TagEntry& entry : kTags) {
    if (!SameTag(tag, entry.tag)) continue;
    // The search ends at the matching row even if its creator is null, so a later row with the
    // same tag is never tried.
    return entry.create ? entry.create() : nullptr;
  }
  return nullptr;
}
