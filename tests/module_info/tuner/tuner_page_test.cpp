// The antenna tuner page without a window: the queries and sets it queues
// with their indices, the refusal rule of a set's reply, and the settings
// file it imports from and exports to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/ComThread_Process.h"
#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "module_info/tuner/moduleInfoTunable.h"
#include "orvessa/ControlFactory.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/text.h"

namespace {

using Requests = std::vector<std::pair<int, std::wstring>>;

// Holds just the controls these tests use. The tests look them up by these names and use the
// result unchecked, so a name changed here must change there too.
const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="800,600"><VerticalLayout name="ModuleInfo_Tunable">
<Edit name="1_6_controlModeSet_edit" /><Edit name="1_6_TuneModeSet_edit" /><Edit name="1_6_profileSet_edit" />
<Edit name="1_6_GPOSet_edit" /><Edit name="1_6_tunerCfgSet_edit" /><Edit name="1_6_MIPIcfgSet_edit" />
<Cst_Button name="1_6_AllSet_button" /><Cst_Button name="1_6_ClearPower_button" /><Cst_Button name="1_6_profileSet_button" />
<CheckBox name="1_6_AntennaTuningPower_button" />
</VerticalLayout></Window>)";

// The builder turns to this callback for tags it has no control for, such as Cst_Button, and gets
// the application's own controls.
struct Factory : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
};

// Binds the singleton page to a small skin for each test and stands in for the modem: Click sends
// the page a notification, Taken empties the process-wide command queue, and Reply hands a
// response straight to the page.
class TunerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CDialogBuilder builder;
    root_ = builder.Create(win32::Utf8ToWide(kSkin).c_str(), nullptr, &factory_, &pm);
    ASSERT_NE(root_, nullptr);
    pm.AttachDialog(root_);
    Page().BindToSkin(&pm);
    // The queue belongs to the process, so commands left by an earlier test would otherwise turn
    // up in this one.
    ComThread_Process::GetInstance()->MainAtQueue().Clear();
    // Cuts the host path at its last slash, which leaves the folder of the settings file; the
    // tests open the file directly and need it to exist.
    std::filesystem::create_directories(win32::host::ToNative(std::wstring_view(kIniPath)).substr(0, IniFile().string().rfind('/')));
    // Import and export share one file, so a test can import what it has just exported.
    CToolConfigFile::GetInstance()->m_strImportPath = kIniPath;
    CToolConfigFile::GetInstance()->m_strExportPath = kIniPath;
  }
  // The page outlives the fixture, whose paint manager is about to be destroyed, so it must let go
  // of the skin first.
  void TearDown() override { Page().BindToSkin(nullptr); }
  static moduleInfoTunable& Page() { return *moduleInfoTunable::GetInstance(); }
  static Requests Taken() {
    Requests out;
    CAtRequestItem item;
    while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) {
      std::wstring c = item.m_strCommand.str();
      // Drops the two characters that end each command. An edit left empty sends nothing but those
      // two and so appears as an empty string.
      if (c.size() >= 2) c.resize(c.size() - 2);
      out.emplace_back(item.m_nCmdIndex, c);
    }
    return out;
  }
  void Click(const wchar_t* name) {
    DuiLib::TNotifyUI msg{};
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = pm.FindControl(name);
    Page().Notify(msg);
  }
  static void Reply(int index, const wchar_t* reply) {
    CAtRequestItem item;
    item.m_nPageId = 106;
    item.m_nCmdIndex = index;
    item.m_strResponse = reply;
    Page().OnATResponse(item);
  }
  std::wstring Edit(const wchar_t* name) { return pm.FindControl(name)->GetText().str(); }
  static constexpr const wchar_t* kIniPath = L"C:\\Tuner\\orvessaCfg.ini";
  static std::filesystem::path IniFile() { return win32::host::ToNative(std::wstring_view(kIniPath)); }

  // Declared first and so destroyed last: the redirected root stays in place while the other
  // members are torn down.
  testing_support::ScopedHostRoot root;
  DuiLib::CPaintManagerUI pm;
  Factory factory_;
  DuiLib::CControlUI* root_ = nullptr;
};

// Queries have the odd indices 1 to 11 and each set the even number after its query. Setting all
// sends the six edits word for word, empty ones included.
TEST_F(TunerPageTest, QueriesAndSetsGoOutInTableOrderWithTheirIndices) {
  Page().Refresh();
  EXPECT_EQ(Taken(), (Requests{{1, L"AT+GTANTCTRLMODE?"}, {3, L"AT+GTANTTUNEMODE?"}, {5, L"AT+GTANTPROFILE?"},
                               {7, L"AT+GTANTGPOCFG?"}, {9, L"AT+GTANTTUNERCFG?"}, {11, L"AT+GTANTMIPICFG?"}}));
  pm.FindControl(L"1_6_profileSet_edit")->SetText(L"AT+GTANTPROFILE=3");
  Click(L"1_6_AllSet_button");
  EXPECT_EQ(Taken(), (Requests{{2, L""}, {4, L""}, {6, L"AT+GTANTPROFILE=3"}, {8, L""}, {10, L""}, {12, L""}}));
  Click(L"1_6_ClearPower_button");
  auto* box = dynamic_cast<DuiLib::CCheckBoxUI*>(pm.FindControl(L"1_6_AntennaTuningPower_button"));
  // The click sends whatever state the box has at that moment, so the state is set beforehand:
  // checked gives 1, unchecked gives 0.
  box->SetCheck(true);
  Click(L"1_6_AntennaTuningPower_button");
  box->SetCheck(false);
  Click(L"1_6_AntennaTuningPower_button");
  EXPECT_EQ(Taken(), (Requests{{0, L"AT+"}, {0, L"AT+GTANTTUNINGEN=1"}, {0, L"AT+GTANTTUNINGEN=0"}}));
}

// Index 6 is the profile set, and confirming it means asking query 5 again. The match is
// case-sensitive and looks at the final line only: a lower-case error still confirms, and so does
// ERROR quoted in a line before OK.
TEST_F(TunerPageTest, ASetIsConfirmedUnlessItsFinalLineIsAnError) {
  const struct {
    const wchar_t* reply;
    bool requery;
  } cases[] = {{L"\r\nOK\r\n", true},
               {L"\r\nERROR\r\n", false},
               {L"\r\n+CME ERROR: 50\r\n", false},
               {L"\r\nerror\r\n", true},
               {L"\r\n+X: \"ERROR\"\r\n\r\nOK\r\n", true}};
  for (const auto& c : cases) {
    Reply(6, c.reply);
    const Requests expected = c.requery ? Requests{{5, L"AT+GTANTPROFILE?"}} : Requests{};
    EXPECT_EQ(Taken(), expected) << win32::WideToUtf8(c.reply);
  }
  Reply(5, L"\r\n+GTANTPROFILE: 3\r\n\r\nOK\r\n");
  moduleInfoTunable::Fields snapshot;
  Page().TakeFieldsSnapshot(&snapshot);
  // Query index 5 is the third query, hence field 2. The reply is kept whole, line breaks
  // included.
  EXPECT_EQ(snapshot.fields[2].text.str(), L"\r\n+GTANTPROFILE: 3\r\n\r\nOK\r\n");
  EXPECT_EQ(snapshot.fields[2].changed, 1);
  EXPECT_EQ(snapshot.fields[0].changed, 0);
}

TEST_F(TunerPageTest, ExportWritesOneLineStatusKeysAndImportReadsTheSetKeys) {
  Page().ExportSettings();  // before any reply: six empty values
  {
    // The inner block closes the file before the next export rewrites it.
    std::ifstream in(IniFile());
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("ControlModeStatus="), std::string::npos);
    EXPECT_NE(all.find("MIPICfgStatus="), std::string::npos);
  }
  Reply(1, L"\r\n+GTANTCTRLMODE: 0\r\n\r\nOK\r\n");
  Page().ExportSettings();
  {
    std::ifstream in(IniFile());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();  // the file's CR LF line ends
      lines.push_back(l);
    }
    bool seen = false;
    for (const std::string& l : lines)
      if (l.rfind("ControlModeStatus=", 0) == 0) {
        seen = true;
        // The reply spans several lines, which an INI value can't, so the export joins them: the
        // value and OK end up one space apart.
        EXPECT_EQ(l.find('\r'), std::string::npos);
        EXPECT_NE(l.find("+GTANTCTRLMODE: 0 OK"), std::string::npos) << l;
      }
    EXPECT_TRUE(seen);
  }
  // A file that export wrote has no Set keys: import empties the edits.
  pm.FindControl(L"1_6_profileSet_edit")->SetText(L"typed");
  Page().ImportSettings();
  EXPECT_EQ(Edit(L"1_6_profileSet_edit"), L"");
  {
    // The value is 16 + 300 = 316 characters, and import keeps the first 259. It contains an
    // equals sign itself, so the key must end at the first one.
    std::ofstream out(IniFile(), std::ios::trunc);
    out << "[Tunable]\r\nProfileSet=AT+GTANTPROFILE=" << std::string(300, '7') << "\r\n";
  }
  Page().ImportSettings();
  EXPECT_EQ(Edit(L"1_6_profileSet_edit").size(), 259u);
  EXPECT_EQ(Edit(L"1_6_profileSet_edit").rfind(L"AT+GTANTPROFILE=7", 0), 0u);
}

}  // namespace
