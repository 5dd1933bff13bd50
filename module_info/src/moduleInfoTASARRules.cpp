// moduleInfoTASAR: the table function's switch, the write of a table file to
// the module and the rule command that goes before each write.
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "module_info/TaSarTableFile.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/sar/SarTextTools.h"

void moduleInfoTASAR::ActivateTable(const CStringW& enableChoice) {
  std::list<CAtRequestItem> batch;
  if (enableChoice == L"FCC") AppendAtRequestTagged(batch, kPageId, -1, L"AT+GTTASON=1", "OK");
  if (enableChoice == L"ISED") AppendAtRequestTagged(batch, kPageId, -1, L"AT+GTTASON=2", "OK");
  AppendAtRequestTagged(batch, kPageId, 2, L"AT+GTTASON?", "OK");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

void moduleInfoTASAR::DeactivateTable() {
  std::list<CAtRequestItem> batch;
  AppendAtRequestTagged(batch, kPageId, -1, L"AT+GTTASON=0", "OK");
  AppendAtRequestTagged(batch, kPageId, 2, L"AT+GTTASON?", "OK");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

void moduleInfoTASAR::PushRuleCommand() {
  CStringW label;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    label = m_strLabelRegulation;
  }
  PushAtRequestTagged(kPageId, -1, label == L"ISED" ? L"AT+GTTASRULE=1" : L"AT+GTTASRULE=0", "OK", 0);
}

bool moduleInfoTASAR::SetTablesByFile(const CStringW& path) {
  // The commands become the write only once the whole file was read, so a
  // file failing at a later row leaves nothing pending.
  std::vector<CStringA> commands;
  CStringA error;
  if (!TaSarTableFile::ReadCommands(CTextTools::GetInstance()->WideToAnsi(path), commands, error)) {
    SarMessageBox(CTextTools::GetInstance()->AnsiToWide(error));
    return false;
  }
  PushRuleCommand();
  if (!commands.empty()) StartTableWrite(std::move(commands), false);
  return true;
}
