/*
 * Turns clicks and combo selections on a settings page into queued AT commands, and turns the
 * replies back into control contents. Notify calls the query, set, upload and delete methods,
 * which hand commands to QueueGnssRequest or QueueGnssBatch. OnATResponse reads a reply into
 * m_pending under m_lock and raises a flag for the part it filled. PostPageShow copies m_pending
 * into a payload and clears the flags, and Show_On_UI writes the flagged parts into the controls
 * and frees the payload. The KML export and the CEP report work on a chosen NMEA file and need no
 * AT command.
 */
#include "gnss/CGNSSConfig.h"

#include <cwchar>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "gnss/CepReport.h"
#include "gnss/GnssRequests.h"
#include "gnss/KmlTrackExport.h"
#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/systime.h"

namespace {

// Methods look controls up by these names and test the result for null, so a name that is absent
// from the layout makes the step do nothing. A rename has to be made here and in the layout
// together.
constexpr const wchar_t* kServerEdit = L"2_1_SUPL_server_edit";
constexpr const wchar_t* kPortEdit = L"2_1_SUPL_port_edit";
constexpr const wchar_t* kVersionCombo = L"2_1_SUPL_version_cmbo";
constexpr const wchar_t* kSecurityCombo = L"2_1_SUPL_security_cmbo";
constexpr const wchar_t* kModeCombo = L"2_1_GNSS_Mode_CB";
constexpr const wchar_t* kCertEdit = L"2_1_certificate_file_edit";
constexpr const wchar_t* kCertButton = L"2_1_certificate_file_button";
constexpr const wchar_t* kCertPlace = L"2_1_certificate_file_index_CB";
constexpr const wchar_t* kCertSet = L"2_1_CertFile_Set_BT";
constexpr const wchar_t* kCertDeletePlace = L"2_1_certificate_file_index_DEl_CB";
constexpr const wchar_t* kNmeaEdit = L"2_1_NMEA_file_edit";

bool IsClick(const DuiLib::TNotifyUI& msg, const wchar_t* name) {
  return msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == name;
}

bool IsItemSelect(const DuiLib::TNotifyUI& msg, const wchar_t* name) {
  return msg.sType == DUI_MSGTYPE_ITEMSELECT && msg.pSender && msg.pSender->GetName() == name;
}

void Info(const wchar_t* text) { MessageBoxW(nullptr, text, L"Orvessa", MB_OK | MB_ICONINFORMATION); }

// The end of a KML export or CEP report, with what the NMEA file's reading
// left out.
void Finished(const GgaReadCounts& counts) {
  const std::wstring left = DescribeGgaReadCounts(counts);
  // The joined string is a temporary that lives until the end of this statement, which is long
  // enough because Info returns after its message box closes.
  Info(left.empty() ? L"finish" : (L"finish\n" + left).c_str());
}

std::wstring Trimmed(const std::wstring& text) {
  const std::size_t a = text.find_first_not_of(L" \t\r\n");
  // Text that is all blanks has no first character to keep and becomes empty. Otherwise L" 12
  // \r\n" gives a = 1 and a last kept position of 2, so two characters, L"12", are returned.
  if (a == std::wstring::npos) return std::wstring();
  return text.substr(a, text.find_last_not_of(L" \t\r\n") - a + 1);
}

// The result has to fit 255 characters and the terminator. UploadCertificate therefore formats
// just the head of its command here and appends the certificate body separately.
CStringW Format(const wchar_t* format, auto... args) {
  wchar_t text[256];
  std::swprintf(text, 256, format, args...);
  return text;
}

// The parts of a reply line split at commas, trimmed.
std::vector<std::wstring> Parts(const CStringW& line) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray parts;
  // SplitTrimmed takes narrow text, hence the conversion before the split.
  tools->SplitTrimmed(tools->WideToAnsi(line), ',', parts);
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) out.push_back(parts[i].str());
  return out;
}

// The index named by the value of the first line whose first part is `item`
// (0 or 1), -1 for anything else.
int ConfigIndex(const CStringArray& lines, const wchar_t* item) {
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    const std::vector<std::wstring> parts = Parts(lines[i]);
    // With item L"3", the lines "0,1" and "3,1" give 1: the first line is passed over because its
    // first part differs, and the second supplies the value.
    if (parts.empty() || parts[0] != item) continue;
    if (parts.size() >= 2 && parts[1] == L"0") return 0;
    if (parts.size() >= 2 && parts[1] == L"1") return 1;
    // The first matching line decides, even when its value is absent or is neither 0 nor 1; later
    // lines are not tried.
    return -1;
  }
  return -1;
}

// The text without one pair of double quotes around it: the module quotes
// the server name it reports, and a name typed with its quotes is the same
// name.
std::wstring Unquoted(const std::wstring& text) {
  // The length test keeps a lone quote from counting as both the opening and the closing one. The
  // text "abc" in quotes becomes abc, and a second pair inside would stay.
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
  return text;
}

// Empty text is refused too, so a string that passes has at least one digit for std::stoi to read.
bool AllDigits(const std::wstring& s) { return !s.empty() && s.find_first_not_of(L"0123456789") == std::wstring::npos; }

bool ReadReference(DuiLib::CControlUI* edit, double& value) {
  if (!edit) return false;
  const std::wstring text = Trimmed(edit->GetText().str());
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  value = std::wcstod(text.c_str(), &end);
  // wcstod leaves end at the start when it could read no number, which separates unreadable text
  // from a typed 0.
  return end != text.c_str();
}

}  // namespace

CGNSSConfig* CGNSSConfig::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static CGNSSConfig* const instance = new CGNSSConfig();
  return instance;
}

void CGNSSConfig::BindControls() {
  // Everything is found by name when used; the labels start blank.
  ShowCertificateLabels(nullptr);
}

// Queues one query per setting. Security and version send the same command under different command
// indexes, and OnATResponse uses the index to decide which line of the reply to read.
void CGNSSConfig::Refresh() {
  SetUploadControlsEnabled(true);
  QuerySuplSecurity();
  QuerySuplVersion();
  QueryGnssMode();
  QuerySuplServer();
  QueryCertificates();
}

void CGNSSConfig::Clear() {
  if (DuiLib::CControlUI* c = FindControl(kCertEdit)) c->SetText(L"");
}

namespace {

// An itemselect from these combos makes Notify send a set command, so the selection is changed
// through SelectItemQuiet. Index -1 leaves nothing selected until the reply arrives.
void ClearSelection(DuiLib::CControlUI* c) {
  if (auto* combo = c ? static_cast<CCst_ComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr) combo->SelectItemQuiet(-1);
}

void SelectQuiet(DuiLib::CControlUI* c, int index) {
  if (auto* combo = c ? static_cast<CCst_ComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr) combo->SelectItemQuiet(index);
}

}  // namespace

void CGNSSConfig::QuerySuplSecurity() {
  ClearSelection(FindControl(kSecurityCombo));
  QueueGnssRequest(m_nPageId, kCmdQuerySecurity, L"AT+GTGPSCFG?", false);
}

void CGNSSConfig::QuerySuplVersion() {
  ClearSelection(FindControl(kVersionCombo));
  QueueGnssRequest(m_nPageId, kCmdQueryVersion, L"AT+GTGPSCFG?", false);
}

void CGNSSConfig::QueryGnssMode() {
  ClearSelection(FindControl(kModeCombo));
  QueueGnssRequest(m_nPageId, kCmdQueryMode, L"AT+GTGPSEPO?", false);
}

// Both edits are blanked first, so an old server is not mistaken for the module's current answer
// while the query is waiting.
void CGNSSConfig::QuerySuplServer() {
  if (DuiLib::CControlUI* c = FindControl(kServerEdit)) c->SetText(L"");
  if (DuiLib::CControlUI* c = FindControl(kPortEdit)) c->SetText(L"");
  QueueGnssRequest(m_nPageId, kCmdQueryServer, L"AT+GTAGPSSERV?", false);
}

void CGNSSConfig::QueryCertificates() {
  ShowCertificateLabels(nullptr);
  QueueGnssRequest(m_nPageId, kCmdListCerts, L"AT+GTGPSCERT?", false);
}

void CGNSSConfig::SetSuplServer() {
  DuiLib::CControlUI* server = FindControl(kServerEdit);
  DuiLib::CControlUI* port = FindControl(kPortEdit);
  if (!server || !port) return;
  // Quotes the user typed are taken off because the command adds its own pair. The name abc, typed
  // with or without quotes, and port 7000 give AT+GTAGPSSERV="abc",7000.
  const std::wstring name = Unquoted(Trimmed(server->GetText().str()));
  const CStringW command = Format(L"AT+GTAGPSSERV=\"%ls\",%ls", name.c_str(), port->GetText().GetData());
  // The query follows the set in one batch, so the edits, blanked below, are refilled with what
  // the module reports and not with what was typed.
  QueueGnssBatch(m_nPageId, {{kCmdSetServer, command}, {kCmdQueryServer, L"AT+GTAGPSSERV?"}}, true);
  server->SetText(L"");
  port->SetText(L"");
}

// Disabling also starts kUploadTimer, whose branch in Notify enables the controls again if no
// upload reply has done so. Enabling does not stop the timer; Notify and Show_On_UI kill it before
// they call this with true.
void CGNSSConfig::SetUploadControlsEnabled(bool enabled) {
  for (const wchar_t* name : {kCertEdit, kCertButton, kCertPlace, kCertSet})
    if (DuiLib::CControlUI* c = FindControl(name)) c->SetEnabled(enabled);
  if (DuiLib::CPaintManagerUI* pm = PaintManager())
    if (!enabled && Container()) pm->SetTimer(Container(), kUploadTimer, kUploadTimeoutMs);
}

// A null list means the state is unknown and blanks all nine labels. A list, even an empty one,
// first sets them to NO and then marks its places: {2, 5} gives YES at 2 and 5 and NO at the other
// seven.
void CGNSSConfig::ShowCertificateLabels(const std::vector<int>* places) {
  for (int place = 1; place <= 9; ++place) {
    DuiLib::CControlUI* label = FindControl(Format(L"2_1_CERT_%d_LB", place));
    if (!label) continue;
    // Resets the colour that an earlier YES may have left on the label.
    label->SetAttribute(L"bkcolor", L"#00000000");
    label->SetText(places ? L"NO" : L"");
  }
  if (!places) return;
  for (int place : *places) {
    // OnATResponse accepts numbers of up to three digits, so places without a label can be in the
    // list and are passed over here.
    if (place < 1 || place > 9) continue;
    if (DuiLib::CControlUI* label = FindControl(Format(L"2_1_CERT_%d_LB", place))) {
      label->SetAttribute(L"bkcolor", L"#FF558555");
      label->SetText(L"YES");
    }
  }
}

// Returns the text between the BEGIN and END lines with its line breaks removed, because it is
// sent inside one quoted command argument. Body lines AB and CD come back as ABCD. An empty result
// means that no body was found.
std::string CGNSSConfig::CertificateBody(const std::string& bytes) {
  // Past the BEGIN line: the third '-' of the file and the end of its line.
  std::size_t at = 0;
  for (int dashes = 0; at < bytes.size() && dashes < 3; ++at)
    if (bytes[at] == '-') ++dashes;
  // The loop stops just past the third dash, or at the end of the data when there are fewer than
  // three. In the second case no line feed is found and the result is empty.
  at = bytes.find('\n', at);
  if (at == std::string::npos) return std::string();
  std::string body;
  for (++at; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\r' || c == '\n') continue;
    // Base64 text has no dash, so the first one met after the BEGIN line ends the body.
    if (c == '-') break;  // the END line
    body += c;
  }
  return body;
}

// Checks the file, its body and the chosen place in turn, and leaves at the first check that
// fails. Nothing is queued and no control is disabled until they have all passed.
void CGNSSConfig::UploadCertificate() {
  DuiLib::CControlUI* edit = FindControl(kCertEdit);
  const std::wstring path = edit ? edit->GetText().str() : std::wstring();
  if (path.empty()) return Info(L"Please select file!");
  // The length test comes first because size() - 3 would wrap around for a shorter path, and
  // compare would then throw.
  if (path.size() < 3 || path.compare(path.size() - 3, 3, L"cer") != 0)
    return Info(L"Please select the correct cer file format!");
  const std::string native = win32::host::ToNative(path);
  if (!std::filesystem::is_regular_file(native)) return Info(L"File doesn't exist!");
  std::ifstream in(native, std::ios::binary);
  if (!in) return Info(L"File can not read!");
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string body = CertificateBody(bytes.str());
  if (body.empty()) return Info(L"CERT File ERROR!");
  if (body.size() > static_cast<std::size_t>(kMaxCertificateBytes))
    return Info(L"Do not support file length more than 2000 Bytes!");
  auto* combo = static_cast<CCst_ComboUI*>(FindControl(kCertPlace) ? FindControl(kCertPlace)->GetInterface(DUI_CTR_COMBO) : nullptr);
  if (!combo || combo->GetCurSel() < 0) return Info(L"Please select cert index!");
  // The place is the number in the item's text, not its position in the combo. Text without a
  // number converts to 0 and is turned away by the next test.
  const int place = static_cast<int>(std::wcstol(Trimmed(combo->GetText().str()).c_str(), nullptr, 10));
  if (place < 1) return;
  // Disabled before the request is queued, so a second upload cannot be started from these
  // controls while this one waits for its reply.
  SetUploadControlsEnabled(false);
  // The length argument counts the body after its line breaks were removed. Body ABCD for place 3
  // is sent as AT+GTGPSCERT=1,3,4,"ABCD".
  QueueGnssRequest(m_nPageId, kCmdUploadCert,
                   Format(L"AT+GTGPSCERT=1,%d,%d,\"", place, static_cast<int>(body.size())) +
                       CTextTools::GetInstance()->AnsiToWide(CStringA(body)) + L"\"",
                   true);
  // Queued behind the upload, so the labels go blank now and are later filled from a list
  // requested after the change.
  QueryCertificates();
}

void CGNSSConfig::DeleteCertificate() {
  auto* combo = static_cast<CCst_ComboUI*>(
      FindControl(kCertDeletePlace) ? FindControl(kCertDeletePlace)->GetInterface(DUI_CTR_COMBO) : nullptr);
  if (!combo || combo->GetCurSel() < 0) return Info(L"Please select cert index!");
  const int place = static_cast<int>(std::wcstol(Trimmed(combo->GetText().str()).c_str(), nullptr, 10));
  if (place < 0) return;
  // Any answer but OK, closing the box included, leaves without queueing anything. After OK, place
  // 4 is sent as AT+GTGPSCERT=0,4.
  if (MessageBoxW(nullptr, Format(L"Are you sure to delete the CERT %d ?", place), L"Query",
                  MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  QueueGnssRequest(m_nPageId, kCmdDeleteCert, Format(L"AT+GTGPSCERT=0,%d", place), true);
  QueryCertificates();
}

// Serves both the certificate edit and the NMEA edit. Cancelling the dialog leaves the edit's text
// as it was.
void CGNSSConfig::BrowseFile(const wchar_t* editName) {
  // The dialog reads this buffer as the initial file name, so it must start out as an empty
  // string. Its size in characters has to agree with nMaxFile.
  wchar_t file[260] = {0};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  // The chooser leaves the program's current folder as it was.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return;
  if (DuiLib::CControlUI* edit = FindControl(editName)) edit->SetText(file);
}

void CGNSSConfig::ExportKml() {
  DuiLib::CControlUI* edit = FindControl(kNmeaEdit);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // A missing edit is passed on as an empty path, and the returned status decides which message
  // the user sees.
  const KmlTrackExportResult r = ExportKmlTrack(edit ? edit->GetText().str() : std::wstring(), now);
  if (r.status == KmlTrackExportResult::kNoInput) return Info(L"Please select file");
  if (r.status == KmlTrackExportResult::kOutputFailed) {
    MessageBoxW(nullptr, (L"open file " + r.outputPath + L" fail!").c_str(), L"", MB_OK);
    return;
  }
  Finished(r.counts);
}

void CGNSSConfig::ComputeCep() {
  DuiLib::CControlUI* edit = FindControl(kNmeaEdit);
  const std::wstring path = edit ? edit->GetText().str() : std::wstring();
  // The file is checked before the coordinates are read, so a missing file is reported ahead of a
  // bad reference.
  if (path.empty() || !std::filesystem::exists(win32::host::ToNative(path))) return Info(L"Please select file");
  // The checks below run from left to right and stop at the first failure, so IsCepReference sees
  // the two values after both have been read from their edits.
  double latitude = 0, longitude = 0;
  // 0 is a reference like any other; an empty or unreadable edit is not.
  if (!ReadReference(FindControl(L"2_1_latitude_edit"), latitude) ||
      !ReadReference(FindControl(L"2_1_longitude_edit"), longitude) || !IsCepReference(latitude, longitude))
    return Info(L"Please enter the reference latitude and longitude in degrees.");
  SYSTEMTIME now;
  GetLocalTime(&now);
  const CepReportResult r = WriteCepReport(path, latitude, longitude, now);
  if (r.status == CepReportResult::kNoInput) return Info(L"Please select file");
  if (r.status == CepReportResult::kOutputFailed) {
    MessageBoxW(nullptr, (L"open file " + r.outputPath + L" fail!").c_str(), L"", MB_OK);
    return;
  }
  Finished(r.counts);
}

// Timer messages are dealt with first and go no further. The rest is one chain in which a message
// reaches at most one handler.
void CGNSSConfig::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    if (static_cast<UINT>(msg.wParam) == kUploadTimer) {
      // A window timer repeats until it is killed, so it is stopped here to make the upload
      // timeout fire once.
      if (DuiLib::CPaintManagerUI* pm = PaintManager()) pm->KillTimer(Container(), kUploadTimer);
      SetUploadControlsEnabled(true);
    }
    return;
  }
  if (IsClick(msg, L"2_1_SUPLServer_Set_BT")) SetSuplServer();
  else if (IsClick(msg, L"2_1_SUPLServer_Refresh_BT")) QuerySuplServer();
  else if (IsClick(msg, L"2_1_SUPL_Version_Refresh_BT")) QuerySuplVersion();
  else if (IsClick(msg, L"2_1_SUPL_Security_Refresh_BT")) QuerySuplSecurity();
  else if (IsClick(msg, L"2_1_GNSS_Mode_Refresh_BT")) QueryGnssMode();
  else if (IsClick(msg, kCertButton)) BrowseFile(kCertEdit);
  else if (IsClick(msg, kCertSet)) UploadCertificate();
  else if (IsClick(msg, L"2_1_CertFile_DEL_BT")) DeleteCertificate();
  else if (IsClick(msg, L"2_1_CertFile_Refresh_BT")) QueryCertificates();
  else if (IsClick(msg, L"2_1_NMEA_File_button")) BrowseFile(kNmeaEdit);
  else if (IsClick(msg, L"2_1_KML_CALL_button")) ExportKml();
  else if (IsClick(msg, L"2_1_CEP_CALL_button")) ComputeCep();
  else if (msg.sType == DUI_MSGTYPE_ITEMSELECT && msg.pSender) {
    // The item's visible text picks the value, and unknown text sends nothing. Changing a caption
    // in the layout therefore means changing the comparisons below.
    const std::wstring text = msg.pSender->GetText().str();
    if (IsItemSelect(msg, kVersionCombo)) {
      if (text == L"SUPL 1.0" || text == L"SUPL 2.0")
        QueueGnssRequest(m_nPageId, kCmdSetVersion, Format(L"AT+GTGPSCFG=0,%d", text == L"SUPL 2.0" ? 1 : 0), true);
    } else if (IsItemSelect(msg, kModeCombo)) {
      // The values equal the combo positions that Show_On_UI selects when the mode is read back:
      // MSB sends AT+GTGPSEPO=1, and a reported 1 selects item 1.
      const int mode = text == L"Standalone" ? 0 : text == L"MSB" ? 1 : text == L"MSA" ? 2 : -1;
      if (mode >= 0) QueueGnssRequest(m_nPageId, kCmdSetMode, Format(L"AT+GTGPSEPO=%d", mode), true);
    } else if (IsItemSelect(msg, kSecurityCombo)) {
      if (text == L"Disable" || text == L"Enable")
        QueueGnssRequest(m_nPageId, kCmdSetSecurity, Format(L"AT+GTGPSCFG=3,%d", text == L"Enable" ? 1 : 0), true);
    }
  }
}

// Parses the reply before taking m_lock, then holds the lock through the whole switch so that
// GetATResponseStruct cannot copy a flag without its value.
void CGNSSConfig::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);
  std::lock_guard<std::mutex> hold(m_lock);
  switch (item.m_nCmdIndex) {
    case kCmdQuerySecurity:
      m_pending.securityIndex = ConfigIndex(lines, L"3");
      // The flag goes up even when the index is -1, so a reply that could not be read clears the
      // combo's selection.
      m_pending.securityValid = 1;
      break;
    case kCmdQueryVersion:
      m_pending.versionIndex = ConfigIndex(lines, L"0");
      m_pending.versionValid = 1;
      break;
    case kCmdQueryMode: {
      // The value is expected on the reply's second line; anything other than 0, 1 or 2 becomes
      // -1.
      const std::wstring v = Trimmed(tools->GetItemOrNull(lines, 1).str());
      m_pending.modeIndex = v == L"0" ? 0 : v == L"1" ? 1 : v == L"2" ? 2 : -1;
      m_pending.modeValid = 1;
      break;
    }
    case kCmdQueryServer: {
      const std::vector<std::wstring> parts = Parts(tools->GetItemOrNull(lines, 1));
      // A second line of "abc",7000 gives server abc and port 7000. A part the line lacks is shown
      // in its edit as !!!NULL!!!.
      m_pending.server = parts.size() > 0 ? Unquoted(parts[0]).c_str() : L"!!!NULL!!!";
      m_pending.port = parts.size() > 1 ? parts[1].c_str() : L"!!!NULL!!!";
      m_pending.serverValid = 1;
      break;
    }
    case kCmdUploadCert:
    case kCmdDeleteCert: {
      // The last line of the reply decides the outcome, and upper-casing it makes the search for
      // OK ignore letter case.
      CStringW last = tools->GetItemOrNull(lines, lines.GetSize() - 1);
      last.Trim();
      last.MakeUpper();
      const bool ok = last.Find(L"OK") >= 0;
      if (item.m_nCmdIndex == kCmdUploadCert) {
        m_pending.message = ok ? L"Set certificate file success." : L"Set certificate file failed!";
        // Set on failure as well, so Show_On_UI stops the timer and gives the upload controls back
        // either way.
        m_pending.uploadDone = 1;
      } else {
        m_pending.message = ok ? L"Delete certificate file success." : L"Delete certificate file failed!";
      }
      break;
    }
    case kCmdListCerts: {
      std::vector<int> places;
      for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        std::wstring line = Trimmed(lines[i].str());
        const std::size_t colon = line.find(L':');
        if (colon != std::wstring::npos) line = Trimmed(line.substr(colon + 1));
        // A line such as "+GTGPSCERT: 3" is cut after the colon and gives 3, while "OK" fails the
        // digit test and 0 is dropped. The limit of three characters keeps std::stoi within range.
        if (line.size() >= 1 && line.size() <= 3 && AllDigits(line) && std::stoi(line) > 0) places.push_back(std::stoi(line));
      }
      m_pending.certificates = places;
      m_pending.certificatesValid = 1;
      break;
    }
    // Replies to the set commands for server, version, mode and security end here without changing
    // m_pending.
    default:
      break;
  }
}

// The payload must point to a GNSSConfigPayload. Copying and clearing under one lock means a reply
// that arrives meanwhile waits for the next copy and is not lost. Without a paint manager it
// returns early, and the results stay pending.
void CGNSSConfig::GetATResponseStruct(void* payload) {
  if (!payload || !PaintManager()) return;
  auto* out = static_cast<GNSSConfigPayload*>(payload);
  std::lock_guard<std::mutex> hold(m_lock);
  *out = m_pending;
  // The values themselves stay in m_pending; with their flags down, Show_On_UI passes over them.
  m_pending.serverValid = m_pending.versionValid = m_pending.modeValid = m_pending.securityValid = 0;
  m_pending.certificatesValid = 0;
  m_pending.uploadDone = 0;
  m_pending.message.Empty();
}

void CGNSSConfig::PostPageShow() {
  auto payload = std::make_unique<GNSSConfigPayload>();
  GetATResponseStruct(payload.get());
  SendPageShow(std::move(payload), true);
}

// Takes ownership of the payload and frees it on return, so the caller must not use the pointer
// afterwards. Parts without a flag are left alone, which keeps one reply from wiping the controls
// of another.
void CGNSSConfig::Show_On_UI(void* payload) {
  std::unique_ptr<GNSSConfigPayload> p(static_cast<GNSSConfigPayload*>(payload));
  if (!p) return;
  if (p->modeValid) SelectQuiet(FindControl(kModeCombo), p->modeIndex);
  if (p->versionValid) SelectQuiet(FindControl(kVersionCombo), p->versionIndex);
  if (p->securityValid) SelectQuiet(FindControl(kSecurityCombo), p->securityIndex);
  if (p->serverValid) {
    if (DuiLib::CControlUI* c = FindControl(kServerEdit)) c->SetText(p->server.GetString());
    if (DuiLib::CControlUI* c = FindControl(kPortEdit)) c->SetText(p->port.GetString());
  }
  if (p->certificatesValid) ShowCertificateLabels(&p->certificates);
  if (p->uploadDone) {
    if (DuiLib::CPaintManagerUI* pm = PaintManager()) pm->KillTimer(Container(), kUploadTimer);
    SetUploadControlsEnabled(true);
  }
  // Shown last because the message box blocks until it is closed; by then the labels and upload
  // controls are already up to date.
  if (!p->message.IsEmpty()) Info(p->message.GetString());
}
