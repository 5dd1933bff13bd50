// The registered dialog templates and dialog units.
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "mfc/cdialog.h"

namespace mfc {

namespace {

std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}

std::map<UINT, DialogTemplate>& Templates() {
  static auto* t = new std::map<UINT, DialogTemplate>;
  return *t;
}

}  // namespace

void RegisterDialogTemplate(UINT id, const DialogTemplate& tmpl) {
  std::lock_guard<std::mutex> lock(Lock());
  Templates()[id] = tmpl;
}

std::optional<DialogTemplate> FindDialogTemplate(UINT id) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Templates().find(id);
  if (it == Templates().end()) return std::nullopt;
  return it->second;
}

// The base units of the template's font at 96 dots per inch: a character
// cell is about 0.55 of the font's pixel height wide and 1.25 high.
POINT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y) {
  const double px = (tmpl.fontPoints > 0 ? tmpl.fontPoints : 9) * 96.0 / 72.0;
  const double baseX = std::round(px * 0.55), baseY = std::round(px * 1.25);
  return POINT{static_cast<LONG>(std::lround(x * baseX / 4.0)), static_cast<LONG>(std::lround(y * baseY / 8.0))};
}

}  // namespace mfc
