// Builds a skin of more than 2,000 controls, lays it out and paints it at
// 1620 x 950 onto an image surface, and prints the time of each step.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "duilib/UIlib.h"
#include "win32/text.h"

namespace {

std::string MakeSkin(int columns, int rows) {
  std::string xml =
      "<Window size=\"1620,950\">"
      "<Font id=\"5\" name=\"DejaVu Sans\" size=\"12\" default=\"true\"/>"
      "<Font id=\"7\" name=\"DejaVu Sans\" size=\"12\" bold=\"true\"/>"
      "<Default name=\"Button\" value=\"bkcolor=&quot;#FF333333&quot; textcolor=&quot;#FFFFFFFF&quot; font=&quot;7&quot;\"/>"
      "<VerticalLayout bkcolor=\"#FF202020\" inset=\"4,4,4,4\">";
  for (int r = 0; r < rows; ++r) {
    xml += "<HorizontalLayout height=\"26\" childpadding=\"2\">";
    for (int c = 0; c < columns; ++c) {
      std::string id = std::to_string(r) + "_" + std::to_string(c);
      xml += "<HorizontalLayout bkcolor=\"#FF2a2a2a\" bordersize=\"1\" bordercolor=\"#FF373737\">"
             "<Label name=\"l" + id + "\" width=\"40\" text=\"R" + id + "\" textcolor=\"#FFAAAAAA\"/>"
             "<Label text=\"value\" textcolor=\"#FFFFFFFF\" endellipsis=\"true\"/>"
             "<Button width=\"30\" text=\"Set\"/>"
             "<Edit width=\"30\" text=\"12\" bkcolor=\"#FF333333\"/>"
             "<Option width=\"14\" bkcolor=\"#FF666666\" selectedbkcolor=\"#FF00A2E8\"/>"
             "</HorizontalLayout>";
    }
    xml += "</HorizontalLayout>";
  }
  xml += "</VerticalLayout></Window>";
  return xml;
}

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
  std::wstring skin = win32::Utf8ToWide(MakeSkin(10, 34));

  DuiLib::CPaintManagerUI pm;
  auto t0 = clock::now();
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(skin.c_str(), nullptr, nullptr, &pm);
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
