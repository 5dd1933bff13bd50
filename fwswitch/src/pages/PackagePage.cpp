// The page's package folder: the folder browser and the package list.
#include "app/AppLog.h"
#include "controls/QV_Collocation_List.h"
#include "duilib/UIlib.h"
#include "fwswitch/CFwSwitchMain.h"
#include "win32/host.h"
#include "win32/shell_dialogs.h"

namespace {

// Takes a folder from the system dialog, parses its packages into m_packages and shows them in the
// list control. A cancelled dialog and a choice without a file system path both arrive as an empty
// string, which ends the load before parsing. The count and the rows are rebuilt only after a
// successful parse.
CStringW BrowseFolder() {
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = nullptr;
  bi.pszDisplayName = displayName;
  bi.lpszTitle = L"Select Import Path";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_EDITBOX;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  if (!chosen) return CStringW();
  wchar_t path[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListW(chosen, path);
  // The dialog hands over this item list, so it is freed here on both outcomes, after its path was
  // read.
  ILFree(chosen);
  return hasPath ? CStringW(path) : CStringW();
}

}  // namespace

void CFwSwitchMain::OnOpenFile() { OpenPackageFolder(BrowseFolder()); }

void CFwSwitchMain::OpenPackageFolder(const CStringW& folder) {
  m_strPackageFolder = folder;
  if (m_pOpenFileEdit) m_pOpenFileEdit->SetText(win32::host::ShownPath(folder.GetString()).c_str());
  if (folder.IsEmpty()) return;
  if (!CFwSwitchServiceFunction::ParseFilePath(folder, m_packages)) {
    CAppLog::GetInstance()->WriteA(1, "ParseFile failed! Please check package_info.xml is exist.");
    AppendStateLine(L"ParseFile failed! Please check package_info.xml is exist.");
    return;
  }
  m_nPackageCount = static_cast<int>(m_packages.size());
  QV_CollocationTable table;
  int n = 0;
  for (const CarrierPackage& p : m_packages) {
    // Packages past kRows stay in m_packages and in the count, but get no row.
    if (n >= QV_CollocationTable::kRows) break;
    table.rows[n++] = {1, p.carrierId, p.fwImage, p.custPack};
  }
  table.filled = n;
  if (DuiLib::CControlUI* c = FindControl(L"3_1_Choice_List"))
    if (auto* list = static_cast<QV_Collocation_List*>(c->GetInterface(L"QV_Collocation_List"))) list->SetRows(table);
}
