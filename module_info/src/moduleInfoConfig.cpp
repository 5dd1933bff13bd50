#include "module_info/moduleInfoConfig.h"

#include "win32/host.h"

#include "app/AppLog.h"
#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/FieldRequests.h"
#include "win32/shell_dialogs.h"

namespace {

constexpr const wchar_t* kImportEdit = L"1_1_Import_Path_edit";
constexpr const wchar_t* kExportEdit = L"1_1_Export_Path_edit";
constexpr const wchar_t* kRequestEdit = L"1_1_ATRequest_edit";

CStringW ControlText(const moduleInfoConfig& page, const wchar_t* name) {
  DuiLib::CControlUI* c = page.FindControl(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

}  // namespace

moduleInfoConfig* moduleInfoConfig::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoConfig* const instance = new moduleInfoConfig();
  return instance;
}

void moduleInfoConfig::Init(DuiLib::CPaintManagerUI* pm) {
  if (pm == PaintManager()) return;
  BindToSkin(pm);
  const CToolConfigFile* config = CToolConfigFile::GetInstance();
  if (DuiLib::CControlUI* c = FindControl(kImportEdit))
    c->SetText(win32::host::ShownPath(config->m_strImportPath.GetString()).c_str());
  if (DuiLib::CControlUI* c = FindControl(kExportEdit))
    c->SetText(win32::host::ShownPath(config->m_strExportPath.GetString()).c_str());
}

CStringW moduleInfoConfig::BrowseFolder(const wchar_t* title) {
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = nullptr;
  bi.pszDisplayName = displayName;
  bi.lpszTitle = title;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  if (!chosen) return CStringW();
  wchar_t path[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListW(chosen, path);
  ILFree(chosen);
  return hasPath ? CStringW(path) : CStringW();
}

void moduleInfoConfig::ChooseFolderInto(const wchar_t* title, const wchar_t* editName) {
  CStringW path = BrowseFolder(title);
  if (path.IsEmpty()) return;
  if (path.Right(1) != L"\\") path += L"\\";
  path += CToolConfigFile::kFileName;
  if (DuiLib::CControlUI* c = FindControl(editName)) c->SetText(win32::host::ShownPath(path.GetString()).c_str());
}

void moduleInfoConfig::OnSelectImportPath() { ChooseFolderInto(L"Select Import Path", kImportEdit); }

void moduleInfoConfig::OnSelectExportPath() { ChooseFolderInto(L"Select Export Path", kExportEdit); }

void moduleInfoConfig::OnSavePaths() {
  const CStringW importPath = ControlText(*this, kImportEdit);
  const CStringW exportPath = ControlText(*this, kExportEdit);
  if (importPath.IsEmpty() || exportPath.IsEmpty()) {
    static constexpr const wchar_t* kEmpty = L"路径为空，无法保存";
    AfxMessageBox(kEmpty, MB_OK);
    CAppLog::GetInstance()->WriteW(1, kEmpty);
    return;
  }
  CToolConfigFile* config = CToolConfigFile::GetInstance();
  config->m_strImportPath = importPath;
  config->m_strExportPath = exportPath;
}

void moduleInfoConfig::OnSendATCommand() { QueueFieldRequest(m_nPageId, kCmdTyped, ControlText(*this, kRequestEdit)); }

void moduleInfoConfig::StoreAtResponse(const CAtRequestItem& item) {
  if (item.m_nCmdIndex == kCmdTyped) SetField(3, item.m_strResponse);
}

void moduleInfoConfig::SendAtResponsePayload() {
  auto payload = std::make_unique<ConfigPageFields>();
  {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    payload->fields[3] = m_fields.fields[3];
    m_fields.fields[3].changed = 0;
  }
  SendPageShow(std::move(payload), true);
}
