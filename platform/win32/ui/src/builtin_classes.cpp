// The window classes the layer provides itself.
#include <mutex>

#include "builtin_classes.h"
#include "window_class_registry.h"

namespace win32::ui {

void EnsureBuiltInClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterBuiltInClass(ButtonClass());
    RegisterBuiltInClass(TooltipClass());
    RegisterBuiltInClass(MessageBoxClass());
  });
}

}  // namespace win32::ui
