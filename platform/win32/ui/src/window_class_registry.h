// The class registry shared by window creation and the built-in classes.
#pragma once

#include "window_internal.h"

namespace win32::ui {

// Both with WindowLock held.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR nameOrAtom);
ATOM RegisterClassLocked(const WindowClass& wc);
std::vector<std::shared_ptr<WindowClass>>& TheClassesLocked();
bool UnregisterLocked(LPCWSTR className, HBRUSH& brush);

// Registers the classes the layer itself provides ("Button",
// "tooltips_class32", the message box) once.
void EnsureBuiltInClasses();
// For the built-in classes: registers without looking at the built-ins.
ATOM RegisterBuiltInClass(const WNDCLASSEXW& wc);

}  // namespace win32::ui
