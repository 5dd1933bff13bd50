// The TA-SAR page's table write against the simulated module over COM: the
// command engine, the result dispatcher and page 111 with its skin,
// headless, on this program's UI thread. The list holds 120 one-band rows;
// a round runs from the write's start (its confirmation answered by script)
// until the "pageshow" that ends it has been applied, that is until the
// page's container is enabled again. Each configuration command leaves only
// after the reply to the previous one. Before the rounds, the same kind of
// command is sent with plain writes and reads on the pty: the module's own
// answer time. Prints the median round per row beside that answer time.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/moduleInfoTASAR.h"
#include "page_bench.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/message_box.h"
#include "win32/systime.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kRows = 120;
constexpr int kAnswers = 50;

// Routes the page's replies and flushes as the workbench's page list does.
class TaSarRoute : public IRoutedPage {
 public:
  void OnRoutedReply(const CAtRequestItem& item) override { moduleInfoTASAR::GetInstance()->OnATResponse(item); }
  void PostPageShow() override { moduleInfoTASAR::GetInstance()->SendSlotPayload(); }
};

// Applies the page's payloads as the main window does.
class PageShowReceiver : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType != L"pageshow" || msg.wParam != moduleInfoTASAR::kPageId) return;
    moduleInfoTASAR::ShowPayload(reinterpret_cast<void*>(msg.lParam));
  }
};

// The LTE and NR bands with a name both ways, cycled through for the rows.
std::vector<std::pair<const wchar_t*, std::wstring>> Bands() {
  std::vector<std::pair<const wchar_t*, std::wstring>> out;
  for (int b : {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48, 66, 71})
    out.emplace_back(L"LTE", L"Band" + std::to_wstring(b));
  for (int b : {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79})
    out.emplace_back(L"NR", L"N" + std::to_wstring(b));
  return out;
}

std::vector<QV_EditListExRow> ListRows() {
  const auto bands = Bands();
  std::vector<QV_EditListExRow> rows;
  for (int i = 0; i < kRows; ++i) {
    QV_EditListExRow r;
    r.number = i + 1;
    const auto& band = bands[static_cast<std::size_t>(i) % bands.size()];
    r.texts[QV_EditListExRow::kRat1] = band.first;
    r.texts[QV_EditListExRow::kBand1] = band.second.c_str();
    CStringW a, b;
    a.Format(L"%.1f", 10.0 + (i % 20) * 0.5);
    b.Format(L"%.1f", 12.0 + (i % 10) * 0.5);
    r.texts[QV_EditListExRow::kV0_1] = a;
    r.texts[QV_EditListExRow::kV2_1] = b;
    r.texts[QV_EditListExRow::kV1_1] = L"NA";
    r.texts[QV_EditListExRow::kV3_1] = L"NA";
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("tasar-write");
  std::vector<long long> rounds;
  std::vector<long long> answers;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    options.args = {"--no-at-service"};
    sim::SimProcess simulator(options);

    // The module's own answer time for one configuration command.
    const int fd = bench::OpenRawPty(simulator.port("at").path);
    ok = fd >= 0 && bench::PtyCommand(fd, "ATE0\r\n") && bench::PtyCommand(fd, "AT+GTTASPROFILE=7\r\n");
    for (int i = 0; ok && i < kAnswers; ++i) {
      const auto start = Clock::now();
      ok = bench::PtyCommand(fd, "AT+GTTASCFG=1,\"0x1\",5," + std::to_string(80 + i) + ",96\r\n");
      answers.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    }
    if (fd >= 0) ::close(fd);
    if (!ok) std::fprintf(stderr, "tasar_write: the module did not answer the plain commands\n");

    TaSarRoute route;
    PageShowReceiver receiver;
    bench::PageBench bench("tasar_write", 1620, 950);
    DuiLib::CPaintManagerUI* pm = bench.PaintManager();
    DuiLib::CControlUI* listControl = bench.SkinBuilt() ? pm->FindControl(L"1_11_ta_sar_EditList_read") : nullptr;
    auto* list = listControl ? static_cast<QV_EditList_EX*>(listControl->GetInterface(L"QV_EditList_EX")) : nullptr;
    DuiLib::CControlUI* profileControl = bench.SkinBuilt() ? pm->FindControl(L"1_11_modify_table_combo") : nullptr;
    DuiLib::CControlUI* container = bench.SkinBuilt() ? pm->FindControl(L"ModuleInfo_TA_SAR") : nullptr;
    if (!list || !profileControl || !container) {
      std::fprintf(stderr, "tasar_write: the skin has no TA-SAR page\n");
      return 1;
    }
    moduleInfoTASAR& page = *moduleInfoTASAR::GetInstance();
    page.Init(pm);
    bench.RoutePage(moduleInfoTASAR::kPageId, &route, &receiver);

    // The page is the one shown, as after a click on its menu option: the
    // list gives back only the rows of a shown page.
    for (DuiLib::CControlUI* c = container; c && c->GetParent(); c = c->GetParent())
      if (auto* tab = static_cast<DuiLib::CTabLayoutUI*>(c->GetParent()->GetInterface(DUI_CTR_TABLAYOUT)))
        tab->SelectItem(c, false);
    // The rows go into the table the module edits: profile 7, no other
    // table ticked.
    std::vector<QV_EditListExRow> rows = ListRows();
    list->SetRows(rows);
    if (auto* profile = static_cast<CCst_ComboUI*>(profileControl->GetInterface(L"CCst_ComboUI")))
      profile->SelectItemQuiet(7);

    ok = ok && bench.StartEngine(simulator.port("at").comNumber, false);
    for (int i = 0; ok && i < kRounds; ++i) {
      win32::msgbox::SetScriptedAnswers({IDOK});
      const auto start = Clock::now();
      const bool started = page.SetTableToModule();
      const bool running = page.IsTableWriteRunning();
      if (!started || !running) std::fprintf(stderr, "tasar_write: the write did not start (%d %d)\n", started, running);
      ok = started && running;
      ok = ok && bench::RunUiUntil([&] { return container->IsEnabled(); }, 60000);
      const auto end = Clock::now();
      ok = ok && !page.IsTableWriteRunning();
      // A refused row would have ended the write early, its bands named in
      // the result label.
      if (DuiLib::CControlUI* label = pm->FindControl(L"1_11_set_result_label"); ok && label && !label->GetText().IsEmpty()) {
        std::fprintf(stderr, "tasar_write: %ls\n", label->GetText().GetData());
        ok = false;
      }
      if (ok) rounds.push_back(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
    }
    if (!ok) std::fprintf(stderr, "tasar_write: a write did not end (%zu rounds done)\n", rounds.size());
    bench.StopEngine();
    page.Init(nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  const double perRow = static_cast<double>(bench::Percentile(rounds, 0.5)) / 1000.0 / kRows;
  const double answer = static_cast<double>(bench::Percentile(answers, 0.5)) / 1000.0;
  std::printf("rounds %zu of %d rows, median %.3f ms per row, module answer %.3f ms\n", rounds.size(), kRows, perRow,
              answer);
  // The aim: each next command leaves as soon as the previous reply has been
  // handled, so a row costs at most a millisecond more than the answer.
  std::printf("aim per_row_ms <= answer_ms + 1: %s\n", perRow <= answer + 1.0 ? "met" : "missed");
  std::printf("tasar_write rows=%d per_row_ms=%.3f answer_ms=%.3f\n", kRows, perRow, answer);
  return ok ? 0 : 1;
}
