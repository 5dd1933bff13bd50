// Common controls initialisation: the classes are built in, so this only
// checks the request.
#include "win32/common_controls.h"

#include "builtin_classes.h"
#include "win32/errors.h"
#include "window_class_registry.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  win32::ui::EnsureBuiltInClasses();
  return TRUE;
}

void InitCommonControls() { win32::ui::EnsureBuiltInClasses(); }
