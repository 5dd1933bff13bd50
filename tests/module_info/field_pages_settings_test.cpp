// The settings file as the field pages use it, in the running workbench
// without a module: Import with no file empties what it fills, Export creates
// the file with the page's section, the device page's exported keys are not
// the ones it imports, a snapshot without marks changes no label, and page
// 101's paths (Init twice, a drive root chosen, an empty path refused with a
// message box).
#include <fstream>
#include <sstream>
#include <string>

#include "app/ToolConfigFile.h"
#include "field_page_steps.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "module_info/moduleInfoConfig.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "module_info/moduleInfoSIM.h"
#include "orvessa/PageInterfaces.h"
#include "win32/ini.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"

namespace {

using namespace workbench_test;
using namespace field_page_steps;

// Runs the workbench through one ordered script: the test body lines up Do and Then steps, and the
// closing Run carries them out. Later steps rely on what earlier ones left behind, namely the
// settings file, the scripted dialog answers and the paths in CToolConfigFile, so the order
// matters. The page singletons are called directly at first; later steps mostly go through menu
// options and buttons. The settings file is read as a host path under the scoped root and
// addressed by the program as C:\Orvessa\orvessaCfg.ini.
COrvessaApp theApp;

// Reads in binary mode so that the CR LF pairs reach the comparison unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(FieldPagesSettings, ImportExportAndThePathsOfPage101) {
  testing_support::ScopedHostRoot root;
  const std::filesystem::path program = MakeProgramFolder(root.path());
  const std::filesystem::path file = program / "orvessaCfg.ini";
  Workbench wb;

  wb.Do("no file: Import empties the edits and labels it fills", [&] {
    ASSERT_EQ(CToolConfigFile::GetInstance()->m_strImportPath.str(), L"C:\\Orvessa\\orvessaCfg.ini");
    // The typed text makes the result meaningful: a control that Import skipped would still read
    // "typed" afterwards.
    for (const wchar_t* name : {L"1_4_CurrentTimeSet_edit", L"1_4_WorkingModeSet_edit", L"1_8_ActiveSIMSet_edit",
                                L"1_9_IMEI_encryptShow_Lable"})
      wb.Find(name)->SetText(L"typed");
    moduleInfoDevice::GetInstance()->ImportFromIni();
    moduleInfoSIM::GetInstance()->ImportFromIni();
    moduleInfoAuxiliary::GetInstance()->ImportFromIni();
    for (const wchar_t* name : {L"1_4_CurrentTimeSet_edit", L"1_4_WorkingModeSet_edit", L"1_8_ActiveSIMSet_edit",
                                L"1_9_IMEI_encryptShow_Lable"})
      EXPECT_EQ(wb.Text(name), L"") << std::string(name, name + std::wcslen(name));
    // Import must not create the file, because the next step compares the whole file and needs to
    // start without one.
    EXPECT_FALSE(std::filesystem::exists(file));
  });
  wb.Do("Export before any reply creates the file", [&] {
    // The order of these four calls sets the order of the sections in the text expected below.
    moduleInfoDataCall::GetInstance()->ExportToIni();
    moduleInfoDevice::GetInstance()->ExportToIni();
    moduleInfoSIM::GetInstance()->ExportToIni();
    moduleInfoAuxiliary::GetInstance()->ExportToIni();
    // No module has replied, so the initial field values are written. The comparison is exact: a
    // key that is added, moved or spelled differently fails here.
    EXPECT_EQ(FileText(file),
              "[DataCall]\r\nconnectStatus=0\r\nIPAddress=\r\nDNS=\r\nAuthMode=\r\nAPN=\r\nCID=\r\n"
              "PacketStatitics=no support\r\nQoS_MSC=\r\n"
              "[DEVICE]\r\nFWVersion=\r\nHWVersion=no support\r\nRFCardID=no support\r\nRunTime=no support\r\n"
              "Manufacture=\r\nModeID=\r\nCurrentTime=\r\nWorkingMode=\r\n"
              "[SIM]\r\nSIMMode=\r\nSIMType=\r\nICCID=\r\nEID=\r\nActiveStatus=no support\r\n"
              "[Auxiliary]\r\nSIMLock=\r\nIEMI=\r\n");
    // The device page exports other keys than it imports: both edits stay empty.
    wb.Find(L"1_4_CurrentTimeSet_edit")->SetText(L"typed");
    moduleInfoDevice::GetInstance()->ImportFromIni();
    EXPECT_EQ(wb.Text(L"1_4_CurrentTimeSet_edit"), L"");
    // The first Import emptied this edit and nothing has typed into it since, so here it shows
    // that the exported WorkingMode key is not picked up.
    EXPECT_EQ(wb.Text(L"1_4_WorkingModeSet_edit"), L"");
    // Import reads IEMISet, while Export wrote IEMI. The quotes survive the profile read because
    // they do not enclose the whole value. The key has to be in place before the Import click on
    // page 109.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Auxiliary", L"IEMISet", L"AT+GTIMEI=\"1234\"", L"C:\\Orvessa\\orvessaCfg.ini"));
  });
  Open(wb, L"opt_ModuleInfo_Auxiliary", 109);
  wb.Then("Import on page 109", [&] { return wb.Click(L"1_9_Import_button"); });
  wb.Then("shows the value in the IMEI label", [&] { return wb.Text(L"1_9_IMEI_encryptShow_Lable") == L"AT+GTIMEI=\"1234\""; });
  wb.Do("a snapshot without marks changes no label", [&] {
    // Only the texts are set and the change marks keep their initial value, so a page that ignored
    // the marks would show "not shown". The object comes from new because the dispatch takes
    // ownership; it must not be used afterwards.
    auto* snapshot = new AuxiliaryPageFields;
    snapshot->fields[0].text = L"not shown";
    snapshot->fields[1].text = L"not shown";
    CPageSwitchboard::GetInstance()->DispatchPageEvent(109, kPageEventPageShow, snapshot);  // frees it
    EXPECT_EQ(wb.Text(L"1_9_IMEI_encryptShow_Lable"), L"AT+GTIMEI=\"1234\"");
    EXPECT_EQ(wb.Text(L"1_9_SIM_LOCKShow_Lable"), L"");
  });

  // Page 101.
  Open(wb, L"opt_ModuleInfo_Config", 101);
  wb.Do("Init again with the same paint manager", [&] {
    EXPECT_EQ(wb.Text(L"1_1_Import_Path_edit"), L"C:\\Orvessa\\orvessaCfg.ini");
    // This differs from the configured path, so a second Init that loaded the edits again would
    // overwrite it and be noticed.
    wb.Find(L"1_1_Import_Path_edit")->SetText(L"edited");
    moduleInfoConfig::GetInstance()->Init(&wb.pm());
    EXPECT_EQ(wb.Text(L"1_1_Import_Path_edit"), L"edited");
    std::filesystem::create_directories(root.path() / "D");
    std::filesystem::create_directories(root.path() / "C" / "Cfg");
    // Answers are used up in order, one per dialog: the import folder, the export folder, then the
    // cancelled one. The clicks below must keep that order.
    win32::dialogs::SetScriptedAnswers({L"D:\\", L"C:\\Cfg", L"CANCEL"});
  });
  wb.Then("a drive root as import folder", [&] { return wb.Click(L"1_1_Import_Path_button"); });
  // "D:\" already ends in a backslash, so the file name follows directly; adding another would
  // give "D:\\orvessaCfg.ini" with two.
  wb.Then("the root, then the name", [&] { return wb.Text(L"1_1_Import_Path_edit") == L"D:\\orvessaCfg.ini"; });
  wb.Do("only the import edit changed", [&] {
    EXPECT_EQ(wb.Text(L"1_1_Export_Path_edit"), L"C:\\Orvessa\\orvessaCfg.ini");
    // Choosing a folder changes the edit alone; the stored path stays as it was until Save.
    EXPECT_EQ(CToolConfigFile::GetInstance()->m_strImportPath.str(), L"C:\\Orvessa\\orvessaCfg.ini");
  });
  wb.Then("a folder as export folder", [&] { return wb.Click(L"1_1_Export_Path_button"); });
  wb.Then("a backslash is added", [&] { return wb.Text(L"1_1_Export_Path_edit") == L"C:\\Cfg\\orvessaCfg.ini"; });
  wb.Then("a cancelled dialog", [&] { return wb.Click(L"1_1_Export_Path_button"); });
  // A cancelled dialog leaves no new text to wait for, so the used-up answer list is the sign that
  // the dialog has run.
  wb.Then("leaves the edit", [&] { return win32::dialogs::RemainingAnswers().empty(); });
  wb.Do("check", [&] { EXPECT_EQ(wb.Text(L"1_1_Export_Path_edit"), L"C:\\Cfg\\orvessaCfg.ini"); });
  wb.Then("Save", [&] { return wb.Click(L"1_1_Save_button"); });
  wb.Then("both paths from the edits", [&] { return CToolConfigFile::GetInstance()->m_strExportPath == L"C:\\Cfg\\orvessaCfg.ini"; });
  wb.Do("an empty path", [&] {
    EXPECT_EQ(CToolConfigFile::GetInstance()->m_strImportPath.str(), L"D:\\orvessaCfg.ini");
    wb.Find(L"1_1_Export_Path_edit")->SetText(L"");
  });
  wb.Then("Save again", [&] { return wb.Click(L"1_1_Save_button"); });
  // The journal is read afresh on each try, since the entry appears only once the box has been
  // answered. The tabs delimit the message, its button and the result.
  wb.Then("is refused with a message box", [&] {
    std::ifstream journal(win32::msgbox::JournalPath());
    std::string all((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    return all.find("\t路径为空，无法保存\tOK\tIDOK") != std::string::npos;
  });
  wb.Do("nothing changed", [&] {
    EXPECT_EQ(CToolConfigFile::GetInstance()->m_strImportPath.str(), L"D:\\orvessaCfg.ini");
    // The export edit is empty now, yet the stored path is still the one from the first Save.
    EXPECT_EQ(CToolConfigFile::GetInstance()->m_strExportPath.str(), L"C:\\Cfg\\orvessaCfg.ini");
    EXPECT_EQ(CountLinesWith(LogLines(), "路径为空，无法保存"), 1);
    std::filesystem::create_directories(root.path() / "native");
    win32::dialogs::SetScriptedAnswers({(root.path() / "native").wstring()});
  });
  // A folder of the machine itself is shown in its own form, one separator
  // throughout.
  wb.Then("a native folder as import folder", [&] { return wb.Click(L"1_1_Import_Path_button"); });
  wb.Then("shown with slashes only", [&] {
    // The expected text is built with the host's own separator, so a backslash before the file
    // name would fail.
    return wb.Text(L"1_1_Import_Path_edit") == (root.path() / "native" / "orvessaCfg.ini").wstring();
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  // The steps hold references to locals of this test, so they have to run before it returns.
  wb.Run(60s);
}

}  // namespace
