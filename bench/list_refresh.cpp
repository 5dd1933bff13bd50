// The power-table list holding 1,000 rows: every cell text is replaced, as a
// page does when a table reply arrives, then the list is laid out and
// repainted at 1620 x 600 onto an image surface. Prints the time per refresh
// for 250, 500 and 1,000 rows (the cost should grow linearly), then the
// summary line for 1,000 rows.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"

namespace {

constexpr int kWidth = 1620, kHeight = 600;

const wchar_t* kSkin =
    L"<Window size=\"1620,600\">"
    L"<Font id=\"5\" name=\"DejaVu Sans\" size=\"12\" default=\"true\"/>"
    L"<Font id=\"7\" name=\"DejaVu Sans\" size=\"12\" bold=\"true\"/>"
    L"<Style name=\"QV_Button\" value=\"bkcolor=&quot;#FF2a2a2a&quot;\"/>"
    L"<Style name=\"QV_Edit\" value=\"textcolor=&quot;#FFFFFFFF&quot;\"/>"
    L"<VerticalLayout bkcolor=\"#FF202020\"><QV_EditList_EX name=\"table\"/></VerticalLayout>"
    L"</Window>";

struct Factory : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override {
    return DuiLib::CompareNoCase(tag, L"QV_EditList_EX") == 0 ? new QV_EditList_EX : nullptr;
  }
};

// A table reply's rows: every text differs from the previous round's.
std::vector<QV_EditListExRow> MakeRows(int count, int round) {
  std::vector<QV_EditListExRow> rows(static_cast<size_t>(count));
  const wchar_t* rats[] = {L"LTE", L"NR", L"WCDMA", L"ENDC-LTE"};
  for (int i = 0; i < count; ++i) {
    QV_EditListExRow& row = rows[static_cast<size_t>(i)];
    row.texts[QV_EditListExRow::kRat1] = rats[i % 4];
    row.texts[QV_EditListExRow::kBand1].Format(L"Band%d", (i + round) % 70 + 1);
    for (int t : {QV_EditListExRow::kV0_1, QV_EditListExRow::kV2_1, QV_EditListExRow::kV1_1, QV_EditListExRow::kV3_1,
                  QV_EditListExRow::kS0, QV_EditListExRow::kS2, QV_EditListExRow::kS1, QV_EditListExRow::kS3})
      row.texts[t].Format(L"%d", (i * 7 + t + round) % 30);
  }
  return rows;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main() {
  using clock = std::chrono::steady_clock;
  DuiLib::CPaintManagerUI pm;
  Factory factory;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(kSkin, nullptr, &factory, &pm);
  if (!root) {
    std::fprintf(stderr, "list_refresh: the skin did not build\n");
    return 1;
  }
  pm.AttachDialog(root);
  pm.SetInitSize(kWidth, kHeight);
  auto* table = static_cast<QV_EditList_EX*>(pm.FindControl(L"table"));
  table->SetTableType(2);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  HDC dc = win32::gdi::CreateDcForCairo(cr, kWidth, kHeight);

  int round = 0;
  auto refresh = [&](int count) {
    std::vector<QV_EditListExRow> rows = MakeRows(count, ++round);
    const auto start = clock::now();
    table->SetRows(rows);
    pm.UpdateLayout();
    pm.PaintToDC(dc, RECT{0, 0, kWidth, kHeight});
    cairo_surface_flush(surface);
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
  };

  double p50 = 0, p99 = 0;
  for (int count : {250, 500, 1000}) {
    refresh(count);  // bars are created once and reused afterwards
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) times.push_back(refresh(count));
    p50 = Percentile(times, 0.5);
    p99 = Percentile(times, 0.99);
    std::printf("list_refresh rows=%d p50_ms=%.1f\n", count, p50);
  }

  win32::gdi::DeleteDcForCairo(dc);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  std::printf("list_refresh p50_ms=%.1f p99_ms=%.1f rows=1000\n", p50, p99);
  return 0;
}
