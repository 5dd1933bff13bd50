// The gallery of the list widgets, panels and charts: filled as the pages
// fill them, painted headless at 1620 x 950, checked at chosen pixels and
// kept as gallery_lists.png in the build folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/ExtSarFirmware.h"
#include "list_window.h"
#include "support/shot_path.h"

using namespace DuiLib;
using list_test::ListWindowTest;

namespace {

// Loads a skin text, fills its widgets by name, paints the window to a PNG and compares single
// pixels with the expected colours. The steps depend on their order: the skin must be open before
// Fill looks up widgets, the layout must follow the filling, and the press must come before the
// picture is taken. Sample points are worked out from the controls' positions, so they move with
// the layout. ReadFile returns an empty text when the file cannot be opened.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CStringArray Texts(std::initializer_list<const wchar_t*> texts) {
  CStringArray out;
  for (const wchar_t* t : texts) out.Add(t);
  return out;
}

class GalleryTest : public ListWindowTest {
 protected:
  void TearDown() override {
    // The flag is global to the process and Fill raises it; clearing it here also works after a
    // failed assertion, so later tests start with 0.
    g_bExtSarFirmware.store(0);
    ListWindowTest::TearDown();
  }

  // The skin must already be open and hold each name used here with the matching type, since Find
  // returns null otherwise.
  void Fill() {
    g_bExtSarFirmware.store(1);
    auto* table = Find<QV_EditList_EX>(L"g_table");
    table->SetTableType(4);
    std::vector<QV_EditListExRow> rows(4);
    const wchar_t* rats[] = {L"LTE", L"LTE", L"NR", L"ENDC-LTE"};
    const wchar_t* bands[] = {L"Band41", L"Band3", L"N78", L"Band3"};
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].texts[QV_EditListExRow::kRat1] = rats[i];
      rows[i].texts[QV_EditListExRow::kBand1] = bands[i];
      rows[i].texts[QV_EditListExRow::kV0_1] = L"23";
      // Row 2, the NR one, gets "NA" here in place of a number.
      rows[i].texts[QV_EditListExRow::kV2_1] = i == 2 ? L"NA" : L"22";
      rows[i].texts[QV_EditListExRow::kV1_1] = L"21";
      rows[i].texts[QV_EditListExRow::kV3_1] = L"20";
      rows[i].texts[QV_EditListExRow::kS0] = L"24";
      rows[i].texts[QV_EditListExRow::kS2] = L"24";
      rows[i].texts[QV_EditListExRow::kS1] = L"23";
      rows[i].texts[QV_EditListExRow::kS3] = L"23";
    }
    // Row 3 alone fills the second set of texts, pairing LTE with NR; the test later expects its
    // bar to be 80 high.
    rows[3].texts[QV_EditListExRow::kRat2] = L"ENDC-NR";
    rows[3].texts[QV_EditListExRow::kBand2] = L"N78";
    rows[3].texts[QV_EditListExRow::kV0_2] = L"19";
    rows[3].texts[QV_EditListExRow::kV2_2] = L"18";
    rows[3].texts[QV_EditListExRow::kV1_2] = L"NA";
    rows[3].texts[QV_EditListExRow::kV3_2] = L"NA";
    table->SetRows(rows);

    auto* edit = Find<QV_EditList>(L"g_edit");
    // The mode is set ahead of the rows, so the bars are handed out in their editable look.
    edit->m_nMode = 2;
    edit->SetRows({{L"B1", L"23", L"LTE Band 1 max power"}, {L"B3", L"22", L"LTE Band 3 max power"}});
    Find<QV_List>(L"g_list")->SetRows({{L"1", L"Latitude", L"31.2304 N"},
                                       {L"2", L"Longitude", L"121.4737 E"},
                                       {L"3", L"Altitude", L"12.5 m"},
                                       {L"4", L"Satellites", L"9"}});
    std::vector<QV_SignalRow> sats;
    const wchar_t* levels[] = {L"38", L"42", L"25", L"31", L"45", L"18"};
    for (int i = 0; i < 6; ++i) {
      CStringW id;
      // The numbers step by 3 and are padded to two digits: G02, G05, up to G17.
      id.Format(L"G%02d", 3 * i + 2);
      sats.push_back(QV_SignalRow{id, levels[i], id, L"GPS"});
    }
    Find<QV_Signal_Intensity_Bar>(L"g_strip")->SetRows(sats);

    QV_SelectPanelData data;
    // The count must match the entries filled in below.
    data.count = 2;
    data.entries[0].title = L"LTE";
    data.entries[0].onItems = Texts({L"B1", L"B3", L"B7"});
    data.entries[0].offItems = Texts({L"B20", L"B28"});
    data.entries[1].title = L"NR";
    data.entries[1].onItems = Texts({L"N78"});
    data.entries[1].offItems = Texts({L"N41", L"N79"});
    Find<QV_SelectPanel>(L"g_panel")->SetData(data);

    QV_CollocationTable colloc;
    const wchar_t* carriers[] = {L"Generic", L"Carrier A", L"Carrier B"};
    for (int i = 0; i < 3; ++i) {
      // Three rows are marked as used; the table's rows are indexed directly, not appended.
      colloc.rows[i].used = 1;
      colloc.rows[i].first.Format(L"Package %d", i + 1);
      colloc.rows[i].second = carriers[i];
      colloc.rows[i].third.Format(L"FW_%02d", i + 1);
    }
    Find<QV_Collocation_List>(L"g_colloc")->SetRows(colloc);

    auto* pie = Find<QV_Chart>(L"g_pie");
    pie->AddPoint(50, L"LTE");
    pie->AddPoint(30, L"NR");
    pie->AddPoint(20, L"WCDMA");
    Find<QV_Chart_Signal>(L"g_signal")->SetLitBars(3);
    auto* lines = Find<QV_Chart>(L"g_lines");
    const double a[] = {40, 55, 62, 48, 70, 66}, b[] = {20, 0, 35, 30, 28, 45};
    for (int i = 0; i < 6; ++i) {
      // Points of the two series are added in turn, and the first argument keeps them apart.
      lines->AddSeriesPoint(1, a[i], L"", 0xFF00A2E8);
      lines->AddSeriesPoint(2, b[i], L"", 0xFFFF9900);
    }
  }
};

TEST_F(GalleryTest, EveryWidgetShowsItsContent) {
  OpenSkin(ReadFile(GALLERY_LISTS_SKIN), 1620, 950);
  Fill();
  // Fill changed the controls, and both Press and the sample points read their positions.
  Relayout();
  // A press on the first cell of the second package picks its row.
  auto* colloc = Find<QV_Collocation_List>(L"g_colloc");
  Press(colloc->GetItem(1)->GetCell(0));
  auto shot = Shoot("gallery_lists.png");
  // The picture is copied out of the skin folder, replacing the one from an earlier run.
  std::filesystem::copy_file(skin.path() / "gallery_lists.png",
                             testing_support::ShotPath(GALLERY_SHOT_DIR, "gallery_lists"),
                             std::filesystem::copy_options::overwrite_existing);
  auto inside = [](CControlUI* c, int dx, int dy) {
    const RECT r = c->GetPos();
    return POINT{r.left + dx, r.top + dy};
  };
  // At masks off the alpha byte, so the expected colours are plain 0xRRGGBB.
  auto at = [&](POINT p) { return shot->At(p.x, p.y); };

  // Power table: the fixed LTE band's value edits orange and green on its
  // row colour, the plain band the other way round, the EN-DC row grey.
  auto* table = Find<QV_EditList_EX>(L"g_table");
  QV_EditBar_EX* fixed = table->GetBar(0);
  EXPECT_EQ(at(inside(fixed->GetEdit(QV_EditBar_EX::kValueV0, 1), 6, 8)), 0xFF9900u);
  EXPECT_EQ(at(inside(fixed->GetEdit(QV_EditBar_EX::kValueV2, 1), 6, 8)), 0x339900u);
  EXPECT_EQ(at(inside(table->GetBar(1)->GetEdit(QV_EditBar_EX::kValueV0, 1), 6, 8)), 0x339900u);
  EXPECT_EQ(at(inside(table->GetBar(3)->GetEdit(QV_EditBar_EX::kValueV0, 1), 6, 8)), 0x555555u);
  EXPECT_EQ(at(inside(fixed->GetCell(QV_EditBar_EX::kNumber), 3, 3)), 0x206065u);
  EXPECT_EQ(at(inside(table->GetBar(3)->GetCell(QV_EditBar_EX::kNumber), 3, 3)), 0x154549u);
  EXPECT_EQ(table->GetBar(3)->GetHeight(), 80);
  EXPECT_TRUE(table->GetHeaderLine1()->IsVisible());

  // Signal strip: the fill boxes stand on the base line.
  auto* strip = Find<QV_Signal_Intensity_Bar>(L"g_strip");
  const RECT fill = strip->GetBar(4)->FillBox()->GetPos();
  // Bar 4 holds the level "45", the highest of the six.
  EXPECT_EQ(strip->GetBar(4)->GetBarHeight(), 115);
  EXPECT_EQ(shot->At((fill.left + fill.right) / 2, fill.bottom - 3), 0x335566u);

  // Select panel: items given on are green, those given off grey.
  QV_SelectBar* lte = Find<QV_SelectPanel>(L"g_panel")->GetBar(0);
  CCst_Option_BKUI* on = nullptr;
  CCst_Option_BKUI* off = nullptr;
  for (int i = 0; i < lte->GetGroupBox(1)->GetCount(); ++i)
    if (lte->GetGroupBox(1)->GetItemAt(i)->IsVisible()) on = static_cast<CCst_Option_BKUI*>(lte->GetGroupBox(1)->GetItemAt(i));
  for (int i = 0; i < lte->GetGroupBox(2)->GetCount(); ++i)
    if (lte->GetGroupBox(2)->GetItemAt(i)->IsVisible())
      off = static_cast<CCst_Option_BKUI*>(lte->GetGroupBox(2)->GetItemAt(i));
  // Both pointers start as null, so an empty box must stop the test before they are used.
  ASSERT_TRUE(on && off);
  EXPECT_EQ(at(inside(on, 3, 3)), 0x006600u);
  EXPECT_EQ(at(inside(off, 3, 3)), 0x666666u);

  // Collocation list: the picked row's cells on, the others off.
  EXPECT_EQ(at(inside(colloc->GetItem(1)->GetCell(2), 3, 3)), 0x006600u);
  EXPECT_EQ(at(inside(colloc->GetItem(0)->GetCell(2), 3, 3)), 0x333333u);

  // Charts: the pie's first slice, the signal chart's lit and unlit bars.
  auto* pie = Find<QV_Chart>(L"g_pie");
  const RECT p = pie->GetPos();
  // Both terms give 190, so the centre lies 5 + 95 = 100 from the corner. The sample sits 20 right
  // of and 20 below it, well within the radius of 95.
  const int d = std::min(300 - 110, 200 - 10);
  EXPECT_EQ(shot->At(p.left + 5 + d / 2 + 20, p.top + 5 + d / 2 + 20), 0x3F96F5u);
  auto* signal = Find<QV_Chart_Signal>(L"g_signal");
  const RECT s = signal->GetPos();
  EXPECT_EQ(shot->At(s.left + 11, s.bottom - 27), 0x55CCA8u);
  // Bars are 21 pixels apart, so this is bar 4; with 3 lit, bars 0 to 2 are on and this one is
  // off.
  EXPECT_EQ(shot->At(s.left + 1 + 21 * 4 + 5, s.bottom - 27), 0x666666u);
}

}  // namespace
