// The gallery of the workbench's own layouts, buttons, labels, combo box,
// drawers, cards and the AT console: built through the control factory,
// painted headless at 1200 x 900, checked at chosen pixels and kept as
// gallery_controls.png in the build folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/CCst_ComboUI.h"
#include "controls/CCst_DrawerUI.h"
#include "controls/CCst_H4V3CO_UI.h"
#include "controls/CCst_Option_BKUI.h"
#include "controls/CCst_Pic_CardUI.h"
#include "controls/CCst_TabCoUI.h"
#include "controls/CCst_ValueEdit_UI.h"
#include "controls/QV_AT_Sender.h"
#include "list_window.h"
#include "support/shot_path.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ControlsGallery : public ListWindowTest {};

TEST_F(ControlsGallery, EveryControlIsPlacedAndDrawn) {
  // The drawers' and the console's pictures lie in the workbench's skin.
  std::filesystem::create_directory_symlink(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin", skin.path() / "skin");
  OpenSkin(ReadFile(std::string(ORVESSA_SOURCE_DIR) + "/tests/controls/gallery.xml"), 1200, 900);
  auto* holder = Find<CVerticalLayoutUI>(L"g_bk_holder");
  ASSERT_NE(holder, nullptr);
  auto* bk = new CCst_Option_BKUI;
  holder->Add(bk);
  bk->SetOn();
  Find<CCst_ComboUI>(L"g_combo")->SelectItemQuiet(0);
  auto* card = Find<CCst_Pic_CardUI>(L"g_card");
  const wchar_t* lines[] = {L"KT590", L"5G module", L"FW 29.20", L"COM7"};
  for (int i = 0; i < CCst_Pic_CardUI::kLines; ++i) card->Line(i)->SetText(lines[i]);
  auto* console = Find<QV_AT_Sender>(L"AT_Sender");
  console->CommandEdit()->SetText(L"AT+CGMM?");
  console->ShowResponse(L"\r+CGMM: KT590\rOK\r");
  console->AddToHistory(L"AT+CGMM?");
  console->AddToHistory(L"ATI9");
  Relayout();

  auto shot = Shoot("gallery_controls.png");
  std::filesystem::copy_file(skin.path() / "gallery_controls.png",
                             testing_support::ShotPath(WORKBENCH_SHOT_DIR, "gallery_controls"),
                             std::filesystem::copy_options::overwrite_existing);
  auto at = [&](CControlUI* c, int dx, int dy) {
    const RECT r = c->GetPos();
    return shot->At(dx >= 0 ? r.left + dx : r.right + dx, dy >= 0 ? r.top + dy : r.bottom + dy);
  };

  // The two-state button's "on" look, the centred children on their fillers.
  EXPECT_EQ(at(bk, 4, 4), 0x006600u);
  EXPECT_EQ(at(Find<CControlUI>(L"g_hcentre_child"), 5, 5), 0xCC6600u);
  EXPECT_EQ(at(Find<CControlUI>(L"g_hcentre"), 5, 5), 0x303848u);
  EXPECT_EQ(at(Find<CControlUI>(L"g_vcentre_child"), 5, 5), 0x66CC00u);
  EXPECT_EQ(at(Find<CControlUI>(L"g_vcentre"), 5, 5), 0x383048u);
  // The card's row and its framed picture column.
  EXPECT_EQ(at(card, 120, 110), 0x555555u);
  EXPECT_EQ(at(card->Picture()->GetParent(), 0, 50), 0x151515u);
  // The drawers' arrow buttons, the raised tab's page and the raised label.
  auto* up = Find<CCst_DrawerUI>(L"g_drawer_up");
  EXPECT_EQ(up->Button(1)->GetWidth(), 30);
  EXPECT_NE(at(up->Button(1), 15, 6), at(up->Button(0), 15, 6)) << "the arrow button stands out";
  auto* tab = Find<CCst_TabCoUI>(L"tab_set");
  EXPECT_EQ(at(Find<CControlUI>(L"P_1"), 20, 20), 0x2F3F2Fu);
  EXPECT_EQ(at(tab->PopCard()->Pop(2)->Label(), 3, 14), 0x2A2A2Au);
  // The value edit's numeric edit between its grey buttons, the grid's
  // seated children in its cells.
  auto* valueEdit = Find<CCst_ValueEdit_UI>(L"g_valueedit");
  valueEdit->SetValue(42);
  EXPECT_EQ(at(valueEdit->Plus(), 2, 2), 0xAAAAAAu);
  auto* grid = Find<CCst_H4V3CO_UI>(L"g_grid");
  EXPECT_EQ(at(grid->GetCell(0, 0)->GetItemAt(0), 5, 5), 0x00A2E8u);
  EXPECT_EQ(at(grid->GetCell(2, 1), 5, 5), 0x444444u);
  EXPECT_FALSE(grid->GetCell(3, 0)->IsVisible());
  // The console's frame and its two history entries.
  EXPECT_EQ(at(console, 3, -3), 0x333333u);
  EXPECT_EQ(console->History(), (std::vector<std::wstring>{L"ATI9", L"AT+CGMM?"}));
  EXPECT_EQ(at(console->HistoryButton(1), 3, 3), 0x00A2E8u) << "the history buttons' style";
  EXPECT_EQ(at(Find<CControlUI>(L"g_popcard"), 40, -10), 0x333333u) << "the first tab raised";
}

}  // namespace
