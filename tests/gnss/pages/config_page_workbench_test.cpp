// The GNSS configuration page in the real workbench against the simulated
// module: SUPL and positioning settings read and set, a certificate uploaded,
// listed and deleted, and the KML and CEP tools run on a recorded file. The
// page is kept as gnss_config_page.png in the build folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../app/workbench_harness.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "win32/message_box.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

// A file that cannot be opened gives an empty string, so a search in it finds nothing instead of
// failing. Binary mode keeps the "\r\n" that the KML check looks for.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The test never empties the journal, so a text once found stays found. A message expected more
// than once needs Count and a difference instead.
bool Journal(const std::string& text) { return ReadAll(win32::msgbox::JournalPath()).find(text) != std::string::npos; }

int Count(const std::string& text) {
  const std::string journal = ReadAll(win32::msgbox::JournalPath());
  int n = 0;
  for (std::size_t at = journal.find(text); at != std::string::npos; at = journal.find(text, at + 1)) ++n;
  return n;
}

// A control that is not found counts as disabled, so a wait on it goes on polling.
bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// Picks the entry by its shown text, so the order of the list does not matter. The name must
// belong to an existing combo box; a text that matches no entry leaves the selection as it was.
void Select(Workbench& wb, const wchar_t* name, const wchar_t* text) {
  auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(name)->GetInterface(DUI_CTR_COMBO));
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemAt(i)->GetText().str() == text) combo->SelectItem(i);  // raises "itemselect"
}

// Joins the nine certificate labels in order, each followed by a space, which is why the expected
// strings end in one. A certificate in place 3 alone reads "NO NO YES NO NO NO NO NO NO ".
std::wstring Labels(Workbench& wb) {
  std::wstring out;
  for (int i = 1; i <= 9; ++i) out += wb.Text((L"2_1_CERT_" + std::to_wstring(i) + L"_LB").c_str()) + L" ";
  return out;
}

// The checksum is the XOR of the bytes between '$' and '*', written as two upper-case hex digits.
// For the body "AB", 0x41 ^ 0x42 = 0x03 gives "$AB*03\r\n".
std::string Sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  return "$" + body + "*" + hex + "\r\n";
}

// Searching backwards from position 0 can only match at the start of the name. Returns an empty
// path when nothing matches; with several matches the directory's own order decides.
std::filesystem::path FileStarting(const std::filesystem::path& folder, const std::string& prefix) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path();
  return {};
}

TEST(GnssConfigPageWorkbench, SettingsCertificatesKmlAndCep) {
  testing_support::ScopedHostRoot root;
  // Declared after the root folder and before the workbench, so on leaving the test the workbench
  // goes first, then the simulator, then the folder both use.
  sim::SimProcess sim{[&] {
    sim::SimProcess::Options options;
    options.hostRoot = root.path();
    options.args = {"--no-at-service"};
    return options;
  }()};
  MakeProgramFolder(root.path());
  const std::filesystem::path work = root.path() / "C" / "work";
  std::filesystem::create_directories(work);
  std::ofstream(work / "a.cer", std::ios::binary) << "-----BEGIN CERTIFICATE-----\r\nTUlJQmtU\r\nQ0NBVGVn\r\n"
                                                     "-----END CERTIFICATE-----\r\n";
  std::ofstream(work / "track.txt", std::ios::binary)
      << Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  ::setenv(win32::msgbox::kJournalVariable, (root.path() / "boxes.txt").c_str(), 1);

  Workbench wb;
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  // Clicks again every 300 ms until page 201 is current, since one early click may have no effect.
  // The shared time starts at the clock's epoch, so the first poll need not wait for the interval.
  wb.Then("the configuration page", [&, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == 201) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(L"opt_GNSS");
      wb.Click(L"opt_GNSS_Config");
    }
    return false;
  });
  wb.Then("the module's settings", [&] {
    return wb.Text(L"2_1_SUPL_security_cmbo") == L"Disable" && wb.Text(L"2_1_SUPL_version_cmbo") == L"SUPL 2.0" &&
           wb.Text(L"2_1_GNSS_Mode_CB") == L"Standalone" && wb.Text(L"2_1_SUPL_port_edit") == L"7275" &&
           Labels(wb) == L"NO NO NO NO NO NO NO NO NO ";
  }, 10s);
  wb.Do("the server without the module's quotes", [&] {
    EXPECT_EQ(wb.Text(L"2_1_SUPL_server_edit"), L"supl.kt590.test");
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "gnss_config_page");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  // Set without editing stores the name as it was, quoted once.
  wb.Then("set the server as shown", [&] { return wb.Click(L"2_1_SUPLServer_Set_BT"); });
  wb.Then("the module got it quoted once and it reads back the same", [&] {
    // Both fields held these values before the click, so only the log shows that the command went
    // out. A name quoted twice would not match the searched text.
    return sim.Order("log gnss").find("\tAT+GTAGPSSERV=\"supl.kt590.test\",7275") != std::string::npos &&
           wb.Text(L"2_1_SUPL_server_edit") == L"supl.kt590.test" && wb.Text(L"2_1_SUPL_port_edit") == L"7275";
  });
  // No Set button is clicked for the mode or the security, so selecting the entry has to send it.
  // The two refreshes below read the values back from the module.
  wb.Do("new settings", [&] {
    Select(wb, L"2_1_GNSS_Mode_CB", L"MSA");
    Select(wb, L"2_1_SUPL_security_cmbo", L"Enable");
    wb.Find(L"2_1_SUPL_server_edit")->SetText(L"\"supl.example.org\"");  // typed with quotes
    wb.Find(L"2_1_SUPL_port_edit")->SetText(L"7276");
  });
  wb.Then("set the server", [&] { return wb.Click(L"2_1_SUPLServer_Set_BT"); });
  wb.Then("the new server", [&] { return wb.Text(L"2_1_SUPL_port_edit") == L"7276"; });
  wb.Then("refresh the mode", [&] { return wb.Click(L"2_1_GNSS_Mode_Refresh_BT"); });
  wb.Then("refresh the security", [&] { return wb.Click(L"2_1_SUPL_Security_Refresh_BT"); });
  wb.Then("the module kept them", [&] {
    return wb.Text(L"2_1_GNSS_Mode_CB") == L"MSA" && wb.Text(L"2_1_SUPL_security_cmbo") == L"Enable" &&
           wb.Text(L"2_1_SUPL_server_edit") == L"supl.example.org" &&
           sim.Order("log gnss").find("\tAT+GTAGPSSERV=\"supl.example.org\",7276") != std::string::npos;
  });

  // A certificate in place 3: uploaded, listed, deleted.
  wb.Do("choose the certificate", [&] {
    wb.Find(L"2_1_certificate_file_edit")->SetText(L"C:\\work\\a.cer");
    Select(wb, L"2_1_certificate_file_index_CB", L"3");
    Select(wb, L"2_1_certificate_file_index_DEl_CB", L"3");
  });
  wb.Then("upload", [&] { return wb.Click(L"2_1_CertFile_Set_BT"); });
  wb.Then("uploaded and listed", [&] {
    // The enabled button is waited for as well, so the delete does not start while the page still
    // holds the upload button disabled.
    return Journal("Set certificate file success.") && Labels(wb) == L"NO NO YES NO NO NO NO NO NO " &&
           Enabled(wb, L"2_1_CertFile_Set_BT");
  }, 8s);
  wb.Then("delete", [&] { return wb.Click(L"2_1_CertFile_DEL_BT"); });
  wb.Then("deleted", [&] {
    return Journal("Are you sure to delete the CERT 3 ?") && Journal("Delete certificate file success.") &&
           Labels(wb) == L"NO NO NO NO NO NO NO NO NO ";
  }, 8s);

  // The file tools write beside the NMEA file.
  wb.Do("choose the NMEA file", [&] {
    wb.Find(L"2_1_NMEA_file_edit")->SetText(L"C:\\work\\track.txt");
    wb.Find(L"2_1_latitude_edit")->SetText(L"48.1");
    wb.Find(L"2_1_longitude_edit")->SetText(L"11.5");
  });
  wb.Then("KML", [&] { return wb.Click(L"2_1_KML_CALL_button"); });
  wb.Then("CEP", [&] { return wb.Click(L"2_1_CEP_CALL_button"); });
  wb.Then("both files", [&] {
    return !FileStarting(work, "KML_").empty() && !FileStarting(work, "CEP_").empty();
  });
  wb.Do("their contents", [&] {
    // KML puts the longitude first: 01131.000 is 11 + 31/60 = 11.516667 and 4807.038 is 48 +
    // 7.038/60 = 48.117300.
    EXPECT_NE(ReadAll(FileStarting(work, "KML_")).find("11.516667,48.117300\r\n"), std::string::npos);
    // The reference comes first, then the fix, each with latitude before longitude. The fix lies
    // 0.0173 degrees north and 0.016667 degrees east, about 1.93 km and 1.24 km, which makes
    // roughly 2.29 km.
    EXPECT_NE(ReadAll(FileStarting(work, "CEP_")).find("48.100000,11.500000,48.117300,11.516667------CEP:Distance=2289.88"),
              std::string::npos);
    EXPECT_TRUE(Journal("finish"));
    // The latitude stays filled in, so half a reference must be refused too.
    wb.Find(L"2_1_longitude_edit")->SetText(L"");
  });
  wb.Then("CEP without a reference", [&] { return wb.Click(L"2_1_CEP_CALL_button"); });
  wb.Then("is refused", [&] { return Journal("Please enter the reference latitude and longitude in degrees."); });
  // The reference's bounds, each side: the poles and the antimeridian are
  // references, a step past them is not.
  struct Reference {
    const wchar_t* latitude;
    const wchar_t* longitude;
    bool accepted;
  };
  // The limits themselves are accepted: 90 and 180 on both signs. The other coordinate is 0 in
  // each row, so a single bound decides the result.
  static constexpr Reference kReferences[] = {
      {L"90", L"0", true},   {L"90.5", L"0", false},  {L"-90", L"0", true},   {L"-91", L"0", false},
      {L"0", L"180", true},  {L"0", L"180.5", false}, {L"0", L"-180", true},  {L"0", L"-181", false},
  };
  // Counts taken before each click. The journal already holds both messages from the steps above,
  // so only the increase tells what this click did.
  auto finished = std::make_shared<int>(0);
  auto refused = std::make_shared<int>(0);
  for (const Reference& ref : kReferences) {
    // The row is copied into the lambda, so the step keeps its own reference even if it runs after
    // the loop has moved on.
    wb.Do("a reference", [&, ref] {
      *finished = Count("finish");
      *refused = Count("Please enter the reference");
      wb.Find(L"2_1_latitude_edit")->SetText(ref.latitude);
      wb.Find(L"2_1_longitude_edit")->SetText(ref.longitude);
    });
    wb.Then("CEP", [&] { return wb.Click(L"2_1_CEP_CALL_button"); });
    wb.Then("taken or refused as its bounds say", [&, ref] {
      // For an accepted row, "finish" going from 1 to 2 gives more = 1 while other stays 0; a
      // refused row swaps the two messages. If only the wrong message appears, more stays 0 and
      // the wait does not end.
      const int more = ref.accepted ? Count("finish") - *finished : Count("Please enter the reference") - *refused;
      const int other = ref.accepted ? Count("Please enter the reference") - *refused : Count("finish") - *finished;
      if (more == 1) {
        EXPECT_EQ(other, 0) << ref.latitude << "," << ref.longitude;
      }
      return more == 1;
    });
  }
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(90s);
}

}  // namespace
