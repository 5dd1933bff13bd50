// The antenna tuners' MIPI table of the network page: one batch of 32
// queries per visit, the replies stored by profile, band row and value slot.
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"
#include "win32/systime.h"

namespace {

constexpr int kBatchSize = 32;
// Fields of a data line: tuner, value, profile, then a band and a value for
// each of the 34 rows.
constexpr int kDataFields = 3 + 2 * AntennaTunerTable::kRows;

}  // namespace

void AppendAntennaMipiQueries(std::list<CAtRequestItem>& batch) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 2; ++k) {
        CStringW command;
        command.Format(L"at+gtantmipicfg=%d,%d,%d", i, j, k);
        AppendAtRequestTagged(batch, 102, 21, command, "OK");
      }
}

void moduleInfoRAT::QueueAntennaBatch() {
  // One batch at a time: while its queries wait for their replies or their
  // time-outs, reports queue none.
  const ULONGLONG now = GetTickCount64();
  if (m_nMipiPending > 0 && now < m_ullMipiDeadline) return;
  std::list<CAtRequestItem> batch;
  AppendAntennaMipiQueries(batch);
  m_nMipiPending = kBatchSize;
  m_ullMipiDeadline = now + static_cast<ULONGLONG>(kBatchSize + 1) * (ComThread_Process::kReplyTimeout + 500);
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

void moduleInfoRAT::ParseAntennaMipiConfig(const CStringArray& lines) {
  if (lines.GetSize() <= 1) return;
  CTextTools* tools = CTextTools::GetInstance();
  for (const CStringW& line : lines) {
    CStringArray f;
    tools->SplitTrimmed(tools->WideToAnsi(line), ',', f);
    // Lines of fewer than two fields (the final "OK") and short or
    // out-of-range data lines are skipped whole.
    if (f.GetSize() < kDataFields) continue;
    const int tuner = TextToInt(f[0]);
    const int value = TextToInt(f[1]);
    const int profile = TextToInt(f[2]);
    if (tuner < 0 || tuner > 3 || value < 0 || value > 3 || profile < 0 || profile >= AntennaTunerTable::kProfiles)
      continue;
    for (int r = 0; r < AntennaTunerTable::kRows; ++r) {
      m_tuner.values[profile][r][4 * tuner + value] = f[4 + 2 * r];
      m_tuner.storedCount.fetch_add(1);
    }
  }
}
