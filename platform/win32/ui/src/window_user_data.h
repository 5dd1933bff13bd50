// The state object that one of the layer's own built-in windows keeps in its
// user data (GWLP_USERDATA).
#pragma once

#include "win32/window.h"

namespace win32::ui {

template <typename State>
State* UserDataOf(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// WM_NCCREATE of a window created with its state object as the creation
// parameter: keeps that object in the user data.
inline LRESULT KeepCreateParam(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace win32::ui
