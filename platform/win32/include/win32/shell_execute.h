// ShellExecute for the verbs the program uses: "open" (and "explore") of a
// folder or a file hands it to the desktop's opener (xdg-open) as one
// argument, never through a shell.
#pragma once

#include "win32/types.h"

constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_OOM = 8;
constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Returns a value above 32 when the opener was started, else an error code:
// SE_ERR_FNF when the file or folder does not exist, SE_ERR_NOASSOC for
// another verb or when no opener is installed (a message box, owned by
// `owner`, then tells the user and shows the file or folder).
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
inline HINSTANCE ShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                              int show) {
  return ShellExecuteW(owner, verb, file, parameters, directory, show);
}
