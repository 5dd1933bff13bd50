// The NMEA recording's path as the GNSS information page shows it, with the
// program in a deep native folder outside the host's drives: one line in one
// separator form, the middle giving way where it does not fit, the whole path
// as the tooltip that the resting mouse shows, and "Open folder" without an
// opener telling so in a box that shows the folder. The page and the tooltip
// are kept as gnss_record_path.png and gnss_record_path_tip.png.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../app/workbench_harness.h"
#include "duilib/render_engine.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

// A program folder outside the host's drives, deep enough that its record
// path cannot fit the page's path line.
std::filesystem::path MakeDeepProgramFolder(const std::filesystem::path& hostRoot) {
  const std::filesystem::path folder =
      hostRoot / "opt" / "measurement-station-07" / "workbench-installations" / "orvessa-kt590-field-build";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin", folder / "skin");
  ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
  return folder;
}

std::vector<std::string> BoxLines() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct RecordRun {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim{testing_support::AtPortModule(root.path())};
  std::filesystem::path programFolder = MakeDeepProgramFolder(root.path());
  Workbench wb;
};

TEST(GnssRecordPathWorkbench, OneLineOneSeparatorTheWholePathAsTooltipAndAnOpenerThatIsMissing) {
  RecordRun run;
  Workbench& wb = run.wb;
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the information page", [&, last = Clock::time_point()]() mutable {
    if (wb.frame().CurrentPageId() == 203) return true;
    if (Clock::now() - last > 300ms) {
      last = Clock::now();
      wb.Click(L"opt_GNSS");
      wb.Click(L"opt_GNSS_Factory_Test");
    }
    return false;
  });
  wb.Then("power on", [&] { return wb.Click(L"2_3_Gnss_Power_OPT"); });
  wb.Then("the receiver reads on", [&] { return wb.Find(L"2_3_Cotainer2_CN")->IsEnabled(); }, 10s);
  wb.Then("record start", [&] { return wb.Click(L"2_2_Start_Record_GGA_BT"); });
  wb.Then("recording", [&] { return wb.Text(L"2_2_Recording_GGA_LB") == L"Recording..."; });
  DuiLib::CControlUI* line = nullptr;
  std::string path;
  wb.Do("the path line", [&] {
    line = wb.Find(L"2_2_Generate_File_RED");
    ASSERT_NE(line, nullptr);
    const std::wstring path = line->GetText().str();
    EXPECT_EQ(path.find(L'\\'), std::wstring::npos) << "mixed separators";
    EXPECT_EQ(path.rfind(win32::host::ShownPath(run.programFolder.wstring()), 0), 0u);
    EXPECT_NE(path.find(L"/NMEA_Data_Record/NMEA_DATA_GGA_"), std::wstring::npos);
    EXPECT_EQ(line->GetToolTip().str(), path);
    // One line, cut in the middle: the whole path is wider than the line.
    auto* label = static_cast<DuiLib::CLabelUI*>(line->GetInterface(DUI_CTR_LABEL));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->GetTextStyle() & DT_SINGLELINE);
    EXPECT_TRUE(label->GetTextStyle() & DT_PATH_ELLIPSIS);
    const SIZE whole = DuiLib::CRenderEngine::GetTextSize(wb.pm().GetPaintDC(), &wb.pm(), path.c_str(),
                                                          label->GetFont(), DT_SINGLELINE);
    EXPECT_GT(whole.cx, line->GetWidth());
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd,
                                         testing_support::ShotPath(WORKBENCH_SHOT_DIR, "gnss_record_path")));
    // The mouse comes to rest on the line.
    const RECT r = line->GetPos();
    win32::display::InjectMouse(wb.dialog().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                win32::display::MouseAction::Move);
  });
  wb.Then("the tooltip", [&] {
    const HWND tip = wb.pm().GetTooltipWindow();
    return tip && ::IsWindowVisible(tip);
  });
  wb.Do("its picture", [&] {
    EXPECT_TRUE(win32::display::WritePng(wb.pm().GetTooltipWindow(),
                                         testing_support::ShotPath(WORKBENCH_SHOT_DIR, "gnss_record_path_tip")));
    RECT tip{};
    ::GetWindowRect(wb.pm().GetTooltipWindow(), &tip);
    EXPECT_GT(tip.right - tip.left, line->GetWidth()) << "the tooltip holds the whole path";
    // No opener on the PATH.
    path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", run.root.path().c_str(), 1);
    EXPECT_TRUE(BoxLines().empty());
    EXPECT_TRUE(wb.Click(L"2_2_Open_Folder_BT"));
  });
  wb.Then("the box", [&] { return !BoxLines().empty(); });
  wb.Do("that shows the folder", [&] {
    ::setenv("PATH", path.c_str(), 1);
    const std::vector<std::string> boxes = BoxLines();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string folder = (run.programFolder / "NMEA_Data_Record").string();
    EXPECT_NE(boxes[0].find("No program is installed to open folders"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\\n\\n" + folder + "\tOK\tIDOK"), std::string::npos) << boxes[0];
    EXPECT_FALSE(wb.pm().GetTooltipWindow() && ::IsWindowVisible(wb.pm().GetTooltipWindow()))
        << "a click puts the tooltip away";
  });
  wb.Then("record stop", [&] { return wb.Click(L"2_2_Start_Record_GGA_BT"); });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(60s);
}

}  // namespace
