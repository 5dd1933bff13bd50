// Builds the workbench's skin with its own controls, as the main window does
// at start, lays it out and paints it at 1620 x 950 onto an image surface,
// and prints the time of each step.
#include <cairo.h>

#include <chrono>
#include <cstdio>

#include "duilib/UIlib.h"
#include "orvessa/ControlFactory.h"
#include "win32/text.h"

namespace {

#define SKIN_WIDEN2(x) L##x
#define SKIN_WIDEN(x) SKIN_WIDEN2(x)

// The workbench's own skin tags, built by the main window's control factory.
struct WorkbenchControls : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
};

int CountControls(DuiLib::CControlUI* c) {
  int n = 1;
  auto* container = static_cast<DuiLib::IContainerUI*>(c->GetInterface(DUI_CTR_ICONTAINER));
  if (container)
    for (int i = 0; i < container->GetCount(); ++i) n += CountControls(container->GetItemAt(i));
  return n;
}

}  // namespace

int main() {
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0; };
  const int width = 1620, height = 950;
  DuiLib::CPaintManagerUI::SetResourcePath(SKIN_WIDEN(ORVESSA_SKIN_ROOT));
  WorkbenchControls factory;

  DuiLib::CPaintManagerUI pm;
  auto t0 = clock::now();
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(L"//skin//xml//duilib.xml", nullptr, &factory, &pm);
  if (!root) {
    std::fprintf(stderr, "ui_first_paint: the skin did not build\n");
    return 1;
  }
  pm.AttachDialog(root);
  auto t1 = clock::now();
  pm.SetInitSize(width, height);
  pm.UpdateLayout();
  auto t2 = clock::now();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  HDC dc = win32::gdi::CreateDcForCairo(cr, width, height);
  pm.PaintToDC(dc, RECT{0, 0, width, height});
  cairo_surface_flush(surface);
  auto t3 = clock::now();
  win32::gdi::DeleteDcForCairo(dc);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  std::printf("controls=%d\n", CountControls(root));
  std::printf("ui_first_paint build_ms=%.0f layout_ms=%.0f paint_ms=%.0f\n", ms(t1 - t0), ms(t2 - t1), ms(t3 - t2));
  return 0;
}
