// The carrier-aggregation edit's updater and the merge of a tuner block into
// the shown report.
#include "app/TextTools.h"
#include "duilib/UIlib.h"
#include "module_info/moduleInfoRAT.h"

// Drops the old tuner block, four lines from the first one naming Tuner without NULL (fewer at the
// end), and puts the new block in as the seventh line. Seven lines with Tuner in the fourth leave
// three, so the block then goes last. A report of fewer than seven lines comes back unchanged.
CStringW MergeTunerBlock(const CStringW& report, const CStringW& block) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(report), codes, lines, fields, quoted);
  if (lines.GetSize() < 7) return report;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    if (lines[i].Find(L"Tuner") >= 0 && lines[i].Find(L"NULL") < 0) {
      lines.RemoveAt(i, std::min<INT_PTR>(4, lines.GetSize() - i));
      break;
    }
  }
  lines.InsertAt(std::min<INT_PTR>(6, lines.GetSize()), block);
  CStringW merged;
  for (const CStringW& line : lines) merged += line + L"\r\n";
  return merged;
}

void UpdateCaInformationEdit(void* control, const void* texts) {
  if (!control || !texts) return;
  auto* edit = static_cast<DuiLib::CControlUI*>(control);
  const CStringArray& list = *static_cast<const CStringArray*>(texts);
  switch (list.GetSize()) {
    case 0:
      edit->SetText(L"");
      break;
    case 1:
      edit->SetText(list[0].GetString());
      break;
    // Only the second text is used; the first just brings the count to two.
    case 2:
      edit->SetText(MergeTunerBlock(CStringW(edit->GetText().GetData()), list[1]).GetString());
      break;
    default:
      break;  // more than two texts: nothing changes
  }
}
