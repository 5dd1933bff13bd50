// The clipboard of this process: text (CF_UNICODETEXT, and CF_TEXT in UTF-8)
// in global memory blocks. Data set on it belongs to the clipboard.
#pragma once

#include "win32/global_memory.h"
#include "win32/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Only one thread has it open at a time; FALSE while another has it.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open (ERROR_CLIPBOARD_NOT_OPEN).
BOOL EmptyClipboard();
// Takes ownership of the block; returns it, or null on failure.
HANDLE SetClipboardData(UINT format, HANDLE mem);
// The clipboard's block (still the clipboard's); null when there is none.
// Asking for CF_TEXT when only CF_UNICODETEXT is there converts, and the
// other way round.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
