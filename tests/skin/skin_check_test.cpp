// Checks that the skin is well formed and complete: every file parses, every
// <Include> resolves and every skin file is reached, the named controls the
// main window and its pages look up exist exactly once and are of the kind
// the code expects, the page containers sit at their sub-tab indexes, every
// style and tag is known, and every image the skin or the code names exists
// under skin/res as a PNG that the project's image tool draws.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "skin/skin_tree.h"

// POSIX has the program declare this variable itself. RunImageTool hands it to posix_spawn so that
// the image tool inherits the environment of the test.
extern char** environ;

namespace {

using skin_test::Node;
using skin_test::SkinTree;

// The fixture hands this path to SkinTree::Load exactly as written, doubled slashes included. The
// files it reaches are compared later in plain relative form, such as "skin/xml/duilib.xml".
const char kMainSkinFile[] = "//skin//xml//duilib.xml";

// Controls the main window, the connection panel, the page framework and the
// common-information page find by name, with the tag each must have.
struct RequiredControl {
  // Goes to FindByName as it stands, so the spaces, doubled underscores and odd spellings in the
  // table are part of the key and must match the skin.
  const char* name;
  // Compared for equality with the node's tag, so a related kind does not pass: a "Cst_Button" row
  // is not met by a "Button" element.
  const char* tag;
};

// The page options and page containers are not listed here. RequiredControlsExistOnceWithTheirKind
// adds them from kPages, so a new page needs its row in that table only.
const RequiredControl kRequired[] = {
    // Main window frame.
    {"minbtn", "Button"},
    {"maxbtn", "Button"},
    {"restorebtn", "Button"},
    {"closebtn", "Button"},
    {"adj", "Button"},
    {"Open_Log", "Button"},
    {"AT_Sender_Show", "Option"},
    {"Instance_Name_LB", "Label"},
    {"AT_Sender", "QV_AT_Sender"},
    {"0_1_Main_CO", "VerticalLayout"},
    {"0_1_Connect_Panel_CO", "VerticalLayout"},
    {"0_1_Connect_Panel_drawer", "Cst_Drawer"},
    {"Common_Info_Co", "VerticalLayout"},
    {"Common_Info_Co_drawer", "Cst_Drawer"},
    // Connection panel.
    {"0_1_ConnectMode_CB", "CCst_ComboUI"},
    {"0_1_Connect_BT", "Button"},
    {"0_1_Refresh_BT", "Button"},
    {"0_1_Po_Light", "Option"},
    {"0_1_CurConnect_RHED", "Label"},
    // Tabs, sub-tab layouts and the tabs' menus.
    {"main_page", "TabLayout"},
    {"opt_ModuleInfo", "Option"},
    {"opt_GNSS", "Option"},
    {"opt_FwSwitch", "Option"},
    {"ModuleInfo_tool", "TabLayout"},
    {"GNSS_tool", "TabLayout"},
    {"FwSwitch_tool", "TabLayout"},
    {"LeftTable_ModuleInfo_Menu", "VerticalLayout"},
    {"LeftTable_GNSS_Menu", "VerticalLayout"},
    {"LeftTable_FwSwitch_Menu", "VerticalLayout"},
    // Common-information strip.
    {"4_1_Manufacturer_RHED", "Label"},
    {"4_1_Model_ID_RHED", "Label"},
    {"4_1_IOT_State_RHED", "Label"},
    {"4_1_Service_Mode_RHED", "Label"},
    {"4_1_Device_Mode_RHED", "Label"},
    {"4_1_FW_RHED", "Label"},
    {"4_1_HW_RHED", "Label"},
    {"4_1_CFUN_RHED", "Label"},
    {"4_1_IMEI_RHED", "Label"},
    {"4_1_SN_RHED", "Label"},
    {"4_1_FW_PKG_VER_RHED", "Label"},
    {"4_1_ICCID1_RHED", "Label"},
    {"4_1_IMSI_RHED", "Label"},
    {"4_1_Debug_State_RHED", "Label"},
    {"4_1_Signal", "Progress"},
    {"4_1_SignalValue", "Label"},
    {"4_1_MobileOP", "Label"},
    {"4_1_ConnectType", "Label"},
    {"4_1_PhoneNUM", "Label"},
    {"4_1_DEV_OTA_RHED", "Label"},
    // The field pages 101, 103, 104, 108 and 109.
    {"1_1_Import_Path_button", "Cst_Button"},
    {"1_1_Export_Path_button", "Cst_Button"},
    {"1_1_Save_button", "Cst_Button"},
    {"1_1_ATSend_button", "Cst_Button"},
    {"1_3_Export_button", "Cst_Button"},
    {"1_3_Refresh_button", "Cst_Button"},
    {"1_4_Import_button", "Cst_Button"},
    {"1_4_Export_button", "Cst_Button"},
    {"1_4_Refresh_button", "Cst_Button"},
    {"1_4_AllSet_button", "Cst_Button"},
    {"1_4_CurrentTimeSet_button", "Cst_Button"},
    {"1_4_WorkingModeSet_button", "Cst_Button"},
    {"1_8_Import_button", "Cst_Button"},
    {"1_8_Export_button", "Cst_Button"},
    {"1_8_Refresh_button", "Cst_Button"},
    {"1_8_ActiveSIMSet_button", "Cst_Button"},
    {"1_9_Import_button", "Cst_Button"},
    {"1_9_Export_button", "Cst_Button"},
    {"1_9_Refresh_button", "Cst_Button"},
    {"1_9_IMEI_encryptSet_button", "Cst_Button"},
    {"1_1_ATRequest_edit", "Edit"},
    {"1_1_Import_Path_edit", "Edit"},
    {"1_1_Export_Path_edit", "Edit"},
    {"1_4_CurrentTimeSet_edit", "Edit"},
    {"1_4_WorkingModeSet_edit", "Edit"},
    {"1_8_ActiveSIMSet_edit", "Edit"},
    {"1_9_IMEI_encryptSet_edit", "Edit"},
    {"1_1_ATResponse_edit", "RichEdit"},
    {"1_3_ConnectPower_button", "CheckBox"},
    {"1_9_DiagPortPower_button", "CheckBox"},
    {"1_9_GPSPower_button", "CheckBox"},
    {"1_3_IPAddressShow_lable", "Cst_Label"},
    {"1_3_DNSShow_lable", "Cst_Label"},
    {"1_3_AuthModeShow_lable", "Cst_Label"},
    {"1_3_APNShow_lable", "Cst_Label"},
    {"1_3_CIDShow_lable", "Cst_Label"},
    {"1_3_PacketStatiticsShow_lable", "Cst_Label"},
    {"1_3_MSCShow_lable", "Cst_Label"},
    {"1_4_FW_versionShow_Lable", "Cst_Label"},
    {"1_4_HW_versionShow_Lable", "Cst_Label"},
    {"1_4_RFCardIDShow_Lable", "Cst_Label"},
    {"1_4_RunTimeShow_Lable", "Cst_Label"},
    {"1_4_ManufactureShow_Lable", "Cst_Label"},
    {"1_4_ModelIDShow_Lable", "Cst_Label"},
    {"1_4_CurrentTimeShow_Lable", "Cst_Label"},
    {"1_4_WorkingModeShow_Lable", "Cst_Label"},
    {"1_8_ModeShow_Lable", "Cst_Label"},
    {"1_8_SIMTypeShow_Lable", "Cst_Label"},
    {"1_8_ICCIDShow_Lable", "Cst_Label"},
    {"1_8_EIDShow_Lable", "Cst_Label"},
    {"1_8_ActiveSIMShow_Lable", "Cst_Label"},
    {"1_9_SIM_LOCKShow_Lable", "Cst_Label"},
    {"1_9_IMEI_encryptShow_Lable", "Cst_Label"},
    // The network page 102, the labels its font switch names included.
    {"1_2_Register_StatusShow_Lable", "Cst_Label"},
    {"1_2_Register_StatusShow_Lable_2", "Cst_Label"},
    {"1_2_RRC_StatusShow_Lable", "Cst_Label"},
    {"1_2_RRC_StatusShow_Lable_5G", "Cst_Label"},
    {"1_2_Signal_StrengthShow_Lable", "Cst_Label"},
    {"1_2_Register_network_information_edit", "RichEdit"},
    {"1_2_Cell_information_edit", "RichEdit"},
    {"1_2_CA_information_edit", "RichEdit"},
    {"1_2_Standard_Locked_Band_edit", "RichEdit"},
    {"1_2_RAT_cmbo", "CCst_ComboUI"},
    {"1_2_ACT1_cmbo", "CCst_ComboUI"},
    {"1_2_ACT2_cmbo", "CCst_ComboUI"},
    {"1_2_Auto_Refresh_button", "CheckBox"},
    {"1_2_Refresh_Interval_ED", "Edit"},
    {"1_2_Refresh_button", "Cst_Button"},
    {"1_2_Ping_button", "Cst_Button"},
    {"1_2_Signal_Bar", "Progress"},
    {"1_2_Signal_Bar_5G", "Progress"},
    {"1_2_SignalValue", "Cst_Label"},
    {"1_2_SignalValue_5G", "Cst_Label"},
    {"1_2_Signal_RSSI_Val_LB", "Cst_Label"},
    {"1_2_Signal_RSSI_LB", "Cst_Label"},
    {"1_2_Signal_RSCP_Val_LB", "Cst_Label"},
    {"1_2_Signal_RSCP_LB", "Cst_Label"},
    {"1_2_Signal_RSRQ_Val_LB", "Cst_Label"},
    {"1_2_Signal_RSRQ_LB", "Cst_Label"},
    {"1_2_Signal_RSRP_Val_LB", "Cst_Label"},
    {"1_2_Signal_RSRP_LB", "Cst_Label"},
    {"1_2_Signal_SS_RSRQ_Val_LB", "Cst_Label"},
    {"1_2_Signal_SS_RSRQ_LB", "Cst_Label"},
    {"1_2_Signal_SS_RSRP_Val_LB", "Cst_Label"},
    {"1_2_Signal_SS_RSRP_LB", "Cst_Label"},
    {"1_2_Signal_SS_SINR_Val_LB", "Cst_Label"},
    {"1_2_Signal_SS_SINR_LB", "Cst_Label"},
    {"1_2_Signal_Strength_Lable", "Cst_Label"},
    {"1_2_Register_Status_Lable", "Cst_Label"},
    {"1_2_RRC_Status_Lable", "Cst_Label"},
    {"1_2_Register_network_information_lable", "Cst_Label"},
    {"1_2_Cell_information_lable", "Cst_Label"},
    {"1_2_CA_information_lable", "Cst_Label"},
    {"1_2_Standard_Locked Band_lable", "Cst_Label"},
    {"1_2_Auto_Refresh__LB", "Cst_Label"},
    {"1_2_Refresh_Interval_LB", "Cst_Label"},
    {"1_2_Refresh_Interval_SEC_LB", "Cst_Label"},
};

// The pages of the three tabs: menu option, tab index in "main_page", sub-tab
// layout, index in it and the page container.
struct PageRow {
  // Used only to label failures through SCOPED_TRACE; no lookup depends on it.
  int id;
  const char* option;
  // Position of the tab among the children of "main_page", and also the subscript into kTabMenus,
  // so it must stay within 0 to 2.
  int tab;
  const char* subTabs;
  // Zero-based position of the container among the direct children of the sub-tab layout, as
  // ChildIndex counts it.
  int index;
  const char* container;
};

// The sub-tab name in each row repeats kSubTabs[tab], and the two must be kept in step. Within one
// tab the indexes run from 0 without a gap: 0 to 14, 0 to 2, and 0.
const PageRow kPages[] = {
    {101, "opt_ModuleInfo_Config", 0, "ModuleInfo_tool", 0, "ModuleInfo_Config"},
    {102, "opt_ModuleInfo_RAT", 0, "ModuleInfo_tool", 1, "ModuleInfo_RAT"},
    {103, "opt_ModuleInfo_DataCall", 0, "ModuleInfo_tool", 2, "ModuleInfo_DataCall"},
    {104, "opt_ModuleInfo_Device", 0, "ModuleInfo_tool", 3, "ModuleInfo_Device"},
    {105, "opt_ModuleInfo_BodySAR", 0, "ModuleInfo_tool", 4, "ModuleInfo_BodySAR"},
    {106, "opt_ModuleInfo_Tunable", 0, "ModuleInfo_tool", 5, "ModuleInfo_Tunable"},
    {107, "opt_ModuleInfo_Thermal", 0, "ModuleInfo_tool", 6, "ModuleInfo_Thermal"},
    {108, "opt_ModuleInfo_SIM", 0, "ModuleInfo_tool", 7, "ModuleInfo_SIM"},
    {109, "opt_ModuleInfo_Auxiliary", 0, "ModuleInfo_tool", 8, "ModuleInfo_Auxiliary"},
    {110, "opt_ModuleInfo_OTA", 0, "ModuleInfo_tool", 9, "ModuleInfo_OTA"},
    {111, "opt_ModuleInfo_TA_SAR", 0, "ModuleInfo_tool", 10, "ModuleInfo_TA_SAR"},
    {112, "opt_ModuleInfo_Customizer", 0, "ModuleInfo_tool", 11, "ModuleInfo_Customizer"},
    {113, "opt_ModuleInfo_Thermal_2", 0, "ModuleInfo_tool", 12, "ModuleInfo_Thermal_2"},
    {114, "opt_ModuleInfo_LTE_RF", 0, "ModuleInfo_tool", 13, "ModuleInfo_LTE_RF"},
    {115, "opt_ModuleInfo_PCIOT_ESIM", 0, "ModuleInfo_tool", 14, "ModuleInfo_PCIOT_ESIM"},
    {201, "opt_GNSS_Config", 1, "GNSS_tool", 0, "GNSS_Config"},
    {202, "opt_GNSS_Map_Show", 1, "GNSS_tool", 1, "GNSS_Map_Show"},
    {203, "opt_GNSS_Factory_Test", 1, "GNSS_tool", 2, "GNSS_FactoryTest"},
    {301, "opt_FwSwitch_Main", 2, "FwSwitch_tool", 0, "FwSwitch_Main"},
};

// This array and the two after it are parallel: entry t of each belongs to item t of "main_page".
// Reordering one means reordering the others and the tab numbers in kPages.
const char* const kTabOptions[] = {"opt_ModuleInfo", "opt_GNSS", "opt_FwSwitch"};
const char* const kTabMenus[] = {"LeftTable_ModuleInfo_Menu", "LeftTable_GNSS_Menu", "LeftTable_FwSwitch_Menu"};
const char* const kSubTabs[] = {"ModuleInfo_tool", "GNSS_tool", "FwSwitch_tool"};

// Images the controls name in code rather than in the XML: the drawer's bar
// and arrows, and the AT console's close button.
const char* const kImagesNamedByCode[] = {
    "BKNDrawer.png", "BKHDrawer.png", "BKPDrawer.png", "VLNDrawer.png", "VLHDrawer.png", "VLPDrawer.png",
    "VRNDrawer.png", "VRHDrawer.png", "VRPDrawer.png", "HUNDrawer.png", "HUHDrawer.png", "HUPDrawer.png",
    "HDNDrawer.png", "HDHDrawer.png", "HDPDrawer.png", "btn_close_normal.png", "btn_close_highlight.png",
    "btn_close_down.png", "slider_gray.png", "slider_blue_2.png", "thumb_n.png", "thumb_p.png", "thumb_dis.png",
    "bt_minus_n.png", "bt_minus_p.png", "bt_plus_n.png", "bt_plus_p.png",
};

// Tags the builder makes itself, and the custom tags of the main window's
// control factory.
const std::set<std::string> kKnownTags = {
    "Window", "Font", "Default", "Style", "Image", "Control", "Container", "VerticalLayout", "HorizontalLayout",
    "TabLayout", "Label", "Text", "Button", "Option", "CheckBox", "Edit", "RichEdit", "Combo", "ComboBox", "List",
    "ListHeader", "ListHeaderItem", "ListLabelElement", "ListTextElement", "Progress", "Slider", "ScrollBar",
    // Custom tags.
    "Cst_Drawer", "Cst_Button", "Cst_Label", "Cst_H_CenterLayout", "Cst_V_CenterLayout", "Cst_HPopCard", "Cst_VPop",
    "Cst_TabCo", "Cst_V_H_AdjLayout", "Cst_ValueEdit", "Cst_Edit", "Cst_ValAdjModual", "Cst_TxVAM", "Cst_H4V3CO",
    "ControlEx", "Cst_Pic_Card", "Cst_Option", "QV_Collocation_List", "QV_Chart", "QV_Chart_Signal",
    "QV_Chart_MultiLine", "QV_SelectBar", "QV_SelectPanel", "QV_EditBar", "QV_EditList", "QV_List",
    "QV_Signal_Intensity_Bar", "QV_AT_Sender", "CCst_ComboUI", "QV_EditList_EX"};

// The root is fixed at compile time by a macro. The skin tree, the include check and the image
// checks all build their paths from it, so they look at the same folder.
std::filesystem::path ProgramFolder() { return ORVESSA_SKIN_ROOT; }

// Parses the skin once and shares the tree among the tests of this suite, which only read it. The
// Node pointers the helpers return point into that tree, so they are valid only until
// TearDownTestSuite deletes it.
class SkinCheck : public ::testing::Test {
 protected:
  // Load problems are not reported here. They collect in the tree's errors(), and
  // EveryFileParsesAndEveryXmlFileIsIncluded turns each one into a failure.
  static void SetUpTestSuite() {
    tree_ = new SkinTree(ProgramFolder());
    tree_->Load(kMainSkinFile);
  }
  // Clearing the pointer after the delete leaves no stale address behind if the suite is set up
  // again in the same process, as with a repeated run.
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }

  // Returns null both when the name is missing and when it occurs more than once, so a result that
  // is not null also proves the name is unique.
  static const Node* One(const std::string& name) {
    auto found = tree_->FindByName(name);
    return found.size() == 1 ? found.front() : nullptr;
  }
  // Climbs the parent links, starting at the parent, so a node does not count as inside itself. A
  // null node or a null ancestor gives false.
  static bool IsInside(const Node* n, const Node* ancestor) {
    for (const Node* p = n ? n->parent : nullptr; p; p = p->parent)
      if (p == ancestor) return true;
    return false;
  }
  // Counts every child of the parent, whatever its tag, so an extra element placed before a page
  // container shifts its index. Returns -1 for null or for a node without a parent.
  static int ChildIndex(const Node* n) {
    if (!n || !n->parent) return -1;
    for (size_t i = 0; i < n->parent->children.size(); ++i)
      if (n->parent->children[i].get() == n) return static_cast<int>(i);
    return -1;
  }

  // Static because googletest makes a new fixture object for each test, while the tree has to
  // outlive them all.
  static SkinTree* tree_;
};

SkinTree* SkinCheck::tree_ = nullptr;

TEST_F(SkinCheck, EveryFileParsesAndEveryXmlFileIsIncluded) {
  // ADD_FAILURE does not stop the test, so every load error is listed before the fatal check on
  // the window.
  for (const std::string& e : tree_->errors()) ADD_FAILURE() << e;
  ASSERT_NE(tree_->window(), nullptr) << "the main skin file has no <Window> root";

  // A skin file that nothing includes is a page nobody sees.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ProgramFolder() / "skin" / "xml")) {
    if (entry.path().extension() != ".xml") continue;
    // Gives the path from the program folder with forward slashes, for example
    // "skin/xml/sub/page.xml" for a file in a subfolder. The entries of files() must have the same
    // form to match.
    std::string rel = entry.path().lexically_relative(ProgramFolder()).generic_string();
    // The walk meets the main skin file as well, so files() has to contain it along with the files
    // it includes.
    EXPECT_TRUE(tree_->files().count(rel)) << rel << " is not included from the main skin file";
  }
}

TEST_F(SkinCheck, WindowSizeAndFonts) {
  const Node* w = tree_->window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Attr("size"), nullptr);
  // Compared as text, so the same numbers written with a space after the comma would fail.
  EXPECT_EQ(*w->Attr("size"), "1620,950");
  ASSERT_NE(w->Attr("caption"), nullptr);

  struct FontRow {
    int id;
    const char* family;
    int size;
    bool bold;
  };
  // The fonts the skin must define, matched by id. Further fonts may be present, but their ids
  // must still be unique.
  const FontRow fonts[] = {
      {3, "DejaVu Sans", 11, false},      {5, "DejaVu Sans", 12, false},      {7, "DejaVu Sans", 12, true},
      {8, "DejaVu Sans", 14, true},       {10, "DejaVu Sans", 12, false},     {16, "DejaVu Sans Mono", 12, false},
      {17, "DejaVu Sans Mono", 13, false},
  };
  // Fonts are taken from the direct children of the window only. On a repeated id emplace keeps
  // the first font and returns false, which reports the second one.
  std::map<int, const Node*> byId;
  for (const auto& c : w->children) {
    if (c->tag != "Font") continue;
    ASSERT_NE(c->Attr("id"), nullptr) << c->Where() << ": a font without an index";
    // atoi gives 0 for text that is not a number, so two such ids would show up as font 0 defined
    // twice.
    int id = std::atoi(c->Attr("id")->c_str());
    EXPECT_TRUE(byId.emplace(id, c.get()).second) << c->Where() << ": font " << id << " defined twice";
  }
  for (const FontRow& f : fonts) {
    SCOPED_TRACE("font " + std::to_string(f.id));
    auto it = byId.find(f.id);
    ASSERT_NE(it, byId.end());
    const Node* n = it->second;
    ASSERT_NE(n->Attr("name"), nullptr);
    EXPECT_EQ(*n->Attr("name"), f.family);
    ASSERT_NE(n->Attr("size"), nullptr);
    EXPECT_EQ(std::atoi(n->Attr("size")->c_str()), f.size);
    const std::string* bold = n->Attr("bold");
    // A missing "bold" attribute counts as not bold, and so does any value other than "true" after
    // Lower. The null test comes first because the pointer is dereferenced next.
    EXPECT_EQ(bold && skin_test::Lower(*bold) == "true", f.bold);
  }
}

TEST_F(SkinCheck, RequiredControlsExistOnceWithTheirKind) {
  // Works on a copy so that the two rows each page needs can be appended. The rows hold pointers
  // to string literals, which makes copying them harmless.
  std::vector<RequiredControl> all(std::begin(kRequired), std::end(kRequired));
  for (const PageRow& p : kPages) {
    all.push_back({p.option, "Option"});
    all.push_back({p.container, "VerticalLayout"});
  }
  for (const RequiredControl& r : all) {
    auto found = tree_->FindByName(r.name);
    // Fatal, because front() on an empty result would be undefined. The first missing or repeated
    // name therefore ends the test, and later rows are not looked at.
    ASSERT_EQ(found.size(), 1u) << "\"" << r.name << "\" must exist exactly once";
    EXPECT_EQ(found.front()->tag, r.tag) << found.front()->Where() << ": \"" << r.name << "\"";
  }
}

TEST_F(SkinCheck, NoNameIsUsedTwice) {
  // Maps each name to all the places it is used, so one failure can list them together. Default,
  // Style and Font are left out because their "name" does not name a control: several fonts share
  // the family "DejaVu Sans", for instance.
  std::map<std::string, std::vector<std::string>> places;
  tree_->ForEach([&](const Node& n) {
    if (!n.Name().empty() && n.tag != "Default" && n.tag != "Style" && n.tag != "Font")
      places[n.Name()].push_back(n.Where());
  });
  for (const auto& [name, where] : places) {
    if (where.size() < 2) continue;
    std::string list;
    for (const auto& w : where) list += " " + w;
    ADD_FAILURE() << "\"" << name << "\" is used " << where.size() << " times:" << list;
  }
}

TEST_F(SkinCheck, TabsHoldTheirMenusAndPagesAtTheirIndexes) {
  const Node* mainPage = One("main_page");
  ASSERT_NE(mainPage, nullptr);
  // Fatal, because the loop below indexes children 0 to 2 directly.
  ASSERT_EQ(mainPage->children.size(), 3u) << "main_page holds one item per tab";
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(kSubTabs[t]);
    const Node* item = mainPage->children[t].get();
    const Node* subTabs = One(kSubTabs[t]);
    const Node* menu = One(kTabMenus[t]);
    // The sub-tab layout may be the tab item itself or lie deeper within it. Both cases are
    // spelled out because IsInside is false for a node and itself.
    EXPECT_TRUE(subTabs == item || IsInside(subTabs, item)) << "the sub-tab layout is not in item " << t;
    EXPECT_TRUE(IsInside(menu, item)) << "the tab's menu is not in item " << t;
    // The tab options are outside the tabs, so they stay visible.
    EXPECT_FALSE(IsInside(One(kTabOptions[t]), mainPage));
  }

  // Groups the page options by menu name while the rows are walked, so the group rules below can
  // be checked one menu at a time.
  std::map<std::string, std::vector<const Node*>> menuOrder;
  for (const PageRow& p : kPages) {
    SCOPED_TRACE("page " + std::to_string(p.id));
    const Node* subTabs = One(p.subTabs);
    const Node* container = One(p.container);
    const Node* option = One(p.option);
    ASSERT_NE(subTabs, nullptr);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(option, nullptr);
    // Being somewhere below the layout is not enough: a wrapper element between the layout and the
    // container would break the numbering that the next check relies on.
    EXPECT_EQ(container->parent, subTabs) << "the page container is not an item of " << p.subTabs;
    // Page 108, for example, has index 7, so its container must be the eighth child of
    // "ModuleInfo_tool".
    EXPECT_EQ(ChildIndex(container), p.index);
    // The option is in its own tab's menu, in the same group as its siblings.
    const Node* menu = One(kTabMenus[p.tab]);
    EXPECT_TRUE(IsInside(option, menu)) << p.option << " is not in " << kTabMenus[p.tab];
    menuOrder[kTabMenus[p.tab]].push_back(option);
  }
  // Within a menu the options share one group, and no other option uses it.
  std::set<std::string> groups;
  for (const auto& [menu, options] : menuOrder) {
    ASSERT_FALSE(options.empty());
    // The first option of the menu sets the group that the others must repeat.
    const std::string* group = options.front()->Attr("group");
    ASSERT_NE(group, nullptr) << menu << ": page options without a group";
    for (const Node* o : options) {
      ASSERT_NE(o->Attr("group"), nullptr) << o->Where();
      EXPECT_EQ(*o->Attr("group"), *group) << o->Where();
    }
    // The insert returns false when an earlier menu already used this group name. The set is then
    // reused below to recognise page-menu groups anywhere in the skin.
    EXPECT_TRUE(groups.insert(*group).second) << "group " << *group << " is shared by two menus";
  }
  // The reverse check: it starts from the skin instead of the table, so an option added to a
  // page-menu group without a row in kPages fails here.
  tree_->ForEach([&](const Node& n) {
    const std::string* g = n.Attr("group");
    // Leaves only the callback for this node; the walk goes on with the next one.
    if (n.tag != "Option" || !g || !groups.count(*g)) return;
    bool isPageOption = false;
    for (const PageRow& p : kPages) isPageOption |= n.Name() == p.option;
    EXPECT_TRUE(isPageOption) << n.Where() << ": \"" << n.Name() << "\" joins a page-menu group";
  });
}

TEST_F(SkinCheck, EveryTagAndStyleIsKnown) {
  // Only Style elements directly under the window are collected, so a style defined deeper in the
  // tree counts as unknown.
  std::set<std::string> styles;
  for (const auto& c : tree_->window()->children)
    if (c->tag == "Style" && c->Attr("name")) styles.insert(*c->Attr("name"));
  tree_->ForEach([&](const Node& n) {
    EXPECT_TRUE(kKnownTags.count(n.tag)) << n.Where() << ": unknown tag <" << n.tag << ">";
    // A Style element's own "style" attribute is not checked; on other tags the value must be one
    // of the collected names.
    if (const std::string* s = n.Attr("style"); s && n.tag != "Style") {
      EXPECT_TRUE(styles.count(*s)) << n.Where() << ": unknown style \"" << *s << "\"";
    }
  });
}

// True when the file starts with the PNG signature and a header chunk;
// stores the image size.
bool ReadPngSize(const std::filesystem::path& path, uint32_t& width, uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  // Fails for a file that cannot be opened as well as for one shorter than 24 bytes.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(sig, sig + 8, head) || std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR") return false;
  // PNG stores numbers with the high byte first: 00 00 01 2C gives 1 * 256 + 44 = 300. Each byte
  // is widened to 32 unsigned bits before the shift, so a high byte of 0x80 or more does not
  // overflow a signed int.
  auto be32 = [&](int at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
           uint32_t{head[at + 3]};
  };
  width = be32(16);
  height = be32(20);
  return width > 0 && height > 0;
}

TEST_F(SkinCheck, EveryNamedImageIsAPngUnderSkinRes) {
  // Collects the file names used by the skin and then those used by the code. The last loop
  // compares the folder with this set, so it must run after both.
  std::set<std::string> named;
  auto check = [&](const Node& n, const std::string& attr, const std::string& value) {
    std::string file = skin_test::ImageFile(value);
    // Values from which ImageFile gets no file name are skipped rather than reported.
    if (file.empty()) return;
    std::filesystem::path path = skin_test::SkinPath(ProgramFolder(), file);
    std::string rel = path.lexically_relative(ProgramFolder()).generic_string();
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the path begins with "skin/res/".
    EXPECT_EQ(rel.rfind("skin/res/", 0), 0u) << n.Where() << ": " << attr << " names " << file << " outside skin/res";
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(ReadPngSize(path, w, h)) << n.Where() << ": " << attr << " names " << file
                                         << ", which is missing or no PNG";
    // Keeps the bare file name without its folder, the same form in which the last loop looks up
    // the entries of skin/res.
    named.insert(path.filename().string());
  };
  tree_->ForEach([&](const Node& n) {
    for (const auto& [name, value] : n.attrs) {
      if (skin_test::IsImageAttribute(name)) check(n, name, value);
      // Default and Style elements carry a whole attribute list inside their "value" attribute, so
      // it is split and each image attribute in it is checked like a direct one.
      if ((n.tag == "Default" || n.tag == "Style") && name == "value")
        for (const auto& [k, v] : skin_test::SplitAttributeList(value))
          if (skin_test::IsImageAttribute(k)) check(n, k, v);
    }
  });
  // Guards against passing on nothing: if no attribute were recognised as an image, the walk above
  // would find no fault. At least 11 different files must have been named.
  EXPECT_GT(named.size(), 10u) << "the image attributes were not found";

  for (const char* image : kImagesNamedByCode) {
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(ReadPngSize(ProgramFolder() / "skin" / "res" / image, w, h)) << image;
    named.insert(image);
  }
  // Nothing in skin/res is left over from an earlier skin.
  for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder() / "skin" / "res"))
    EXPECT_TRUE(named.count(entry.path().filename().string()))
        << "skin/res/" << entry.path().filename().string() << " is named by nothing";
}

// Runs the image tool; returns its exit status (-1 when it cannot run).
int RunImageTool(const std::filesystem::path& folder) {
  // Copied into a string because argv takes pointers to writable characters, which a literal does
  // not offer.
  std::string tool = DRAW_SKIN_IMAGES;
  std::string out = folder.string();
  char* argv[] = {tool.data(), out.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the tool's standard output to /dev/null to keep it out of the test log. Standard error
  // is not redirected, so its messages still appear.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn takes the path as given, without a search through PATH, and returns an error
  // number instead of setting errno.
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  // The actions are needed only during the spawn. Releasing them before rc is tested covers the
  // failing path too.
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // Waits for the tool to finish, so its images are complete when the caller reads them, and also
  // reaps the child process.
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A tool ended by a signal has no exit status and gives -1, which callers see as a failure like
  // any other nonzero value.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinImages, TheToolDrawsExactlyTheCommittedImagesAtTheirSizes) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folder.
  std::filesystem::path out = std::filesystem::temp_directory_path() /
                              ("skin_images_" + std::to_string(static_cast<long>(::getpid())));
  // Clears what an earlier run with the same process id may have left, since a stale image would
  // be counted as drawn. The folder does not exist when the tool starts, so the tool has to create
  // it.
  std::filesystem::remove_all(out);
  ASSERT_EQ(RunImageTool(out), 0);

  // Both maps go from file name to width and height, which is all that is compared; differing
  // pixels at the same size go unnoticed.
  std::map<std::string, std::pair<uint32_t, uint32_t>> drawn, committed;
  auto collect = [](const std::filesystem::path& dir, auto& into) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      uint32_t w = 0, h = 0;
      // Each entry must be a readable PNG, so a stray file of another kind in either folder fails
      // here by its path.
      EXPECT_TRUE(ReadPngSize(entry.path(), w, h)) << entry.path();
      into[entry.path().filename().string()] = {w, h};
    }
  };
  collect(out, drawn);
  collect(ProgramFolder() / "skin" / "res", committed);
  std::filesystem::remove_all(out);
  // Map equality covers a missing image, an extra one and a changed size in one comparison. Adding
  // or resizing an image thus means changing the tool and the files in skin/res together.
  EXPECT_EQ(drawn, committed) << "skin/res is out of step with draw_skin_images: run it on skin/res";

  // A folder that cannot be made is an error, not a silent success.
  EXPECT_NE(RunImageTool("/proc/no_such_folder/skin"), 0);
}

}  // namespace
