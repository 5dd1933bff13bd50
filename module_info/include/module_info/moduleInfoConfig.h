// moduleInfoConfig: the AT console and settings-path page (page 101), drawn in
// "ModuleInfo_Config". It sends one typed AT command and shows the module's
// reply, and chooses the files that the other pages' Import and Export use.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoConfig : public CFieldPage<4> {
 public:
  static constexpr int kCmdTyped = 1;

  static moduleInfoConfig* GetInstance();

  // Binds the page and shows the current import and export paths; a second
  // call with the same paint manager changes nothing.
  void Init(DuiLib::CPaintManagerUI* pm);
  void OnSelectImportPath();
  void OnSelectExportPath();
  void OnSavePaths();
  void OnSendATCommand();
  // The shell's folder dialog: the chosen folder's path, or an empty text.
  CStringW BrowseFolder(const wchar_t* title);

  // The dispatcher's handler: the reply to the page's AT command (index 1)
  // becomes the fourth field.
  void StoreAtResponse(const CAtRequestItem& item);
  // The payload: only the fourth field, with its mark; the page's mark is
  // cleared.
  void SendAtResponsePayload();

 private:
  moduleInfoConfig() : CFieldPage<4>(101, L"ModuleInfo_Config") {}
  void ChooseFolderInto(const wchar_t* title, const wchar_t* editName);
};
