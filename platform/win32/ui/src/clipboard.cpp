// The in-process clipboard. Text is kept as CF_UNICODETEXT or CF_TEXT
// blocks; the other text format is made on request.
#include "win32/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win32/errors.h"
#include "win32/text.h"
#include "win32/threads.h"
#include "window_internal.h"

namespace {

// Keeps one table of memory blocks by format, shared by all threads and guarded by one lock. A
// thread opens the board, then empties, sets or reads it, then closes it; those steps fail for a
// thread that does not have it open. The board owns the blocks in the table and frees them when
// they are replaced or emptied. Reading a missing text format converts the other one and keeps the
// result in the table.
struct Clipboard {
  std::mutex m;
  DWORD openBy = 0;  // thread that has it open
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;
};

Clipboard& Board() {
  // Never deleted, so it stays usable while other static objects are destroyed at exit.
  static auto* c = new Clipboard;
  return *c;
}

HGLOBAL CopyToBlock(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), bytes, size);
  GlobalUnlock(h);
  return h;
}

// With the board's lock held: the other text format from the one there.
HANDLE ConvertLocked(Clipboard& c, UINT format) {
  if (format == CF_TEXT) {
    auto it = c.data.find(CF_UNICODETEXT);
    if (it == c.data.end()) return nullptr;
    const auto* w = static_cast<const wchar_t*>(GlobalLock(it->second));
    const size_t cap = GlobalSize(it->second) / sizeof(wchar_t);
    // The length is bounded by the block's size, so text without a terminator is not read past its
    // end.
    const std::string s = win32::WideToUtf8(std::wstring(w, wcsnlen(w, cap)));
    GlobalUnlock(it->second);
    // The extra byte is the terminator: "abc" gives a block of 4 bytes.
    HANDLE h = CopyToBlock(s.c_str(), s.size() + 1);
    // Stored so that the board owns the new block and the next request finds it.
    if (h) c.data[CF_TEXT] = h;
    return h;
  }
  if (format == CF_UNICODETEXT) {
    auto it = c.data.find(CF_TEXT);
    if (it == c.data.end()) return nullptr;
    const auto* n = static_cast<const char*>(GlobalLock(it->second));
    const std::wstring s = win32::Utf8ToWide(std::string(n, strnlen(n, GlobalSize(it->second))));
    GlobalUnlock(it->second);
    HANDLE h = CopyToBlock(s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    if (h) c.data[CF_UNICODETEXT] = h;
    return h;
  }
  return nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = Board();
  const DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(c.m);
  // The thread that already has it open may open it again, which only replaces the owner.
  if (c.openBy && c.openBy != me) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openBy = me;
  c.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.m);
  // openBy is 0 while closed and matches no thread, so closing twice fails here too.
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(win32::ui::kErrorClipboardNotOpen);
    return FALSE;
  }
  c.openBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = Board();
  std::map<UINT, HANDLE> old;
  {
    std::lock_guard<std::mutex> lock(c.m);
    if (c.openBy != GetCurrentThreadId()) {
      SetLastError(win32::ui::kErrorClipboardNotOpen);
      return FALSE;
    }
    // The table is emptied under the lock, and the blocks are freed after it is released.
    old.swap(c.data);
  }
  for (auto& [format, h] : old) GlobalFree(h);
  return TRUE;
}

// On success the block belongs to the board and the caller must not free it; on failure it stays
// the caller's.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
  Clipboard& c = Board();
  HANDLE replaced = nullptr;
  std::map<UINT, HANDLE> derived;
  {
    std::lock_guard<std::mutex> lock(c.m);
    if (c.openBy != GetCurrentThreadId()) {
      SetLastError(win32::ui::kErrorClipboardNotOpen);
      return nullptr;
    }
    if (!mem || !GlobalSize(mem)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto it = c.data.find(format);
    // Setting the same handle again must not free the block that stays in the table.
    if (it != c.data.end() && it->second != mem) replaced = it->second;
    c.data[format] = mem;
    // A text format made earlier from the other one no longer matches.
    const UINT other = format == CF_TEXT ? CF_UNICODETEXT : format == CF_UNICODETEXT ? CF_TEXT : 0;
    if (other) {
      auto o = c.data.find(other);
      if (o != c.data.end()) {
        derived[other] = o->second;
        c.data.erase(o);
      }
    }
  }
  if (replaced) GlobalFree(replaced);
  for (auto& [f, h] : derived) GlobalFree(h);
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.m);
  if (c.openBy != GetCurrentThreadId()) {
    SetLastError(win32::ui::kErrorClipboardNotOpen);
    return nullptr;
  }
  auto it = c.data.find(format);
  // The handle remains the board's: the caller may read it but not free it, and it lasts until the
  // format is replaced or emptied.
  if (it != c.data.end()) return it->second;
  return ConvertLocked(c, format);
}

// Works without opening the clipboard, and answers for a convertible text format without making
// the block.
BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = Board();
  std::lock_guard<std::mutex> lock(c.m);
  if (c.data.count(format)) return TRUE;
  if (format == CF_TEXT) return c.data.count(CF_UNICODETEXT) ? TRUE : FALSE;
  if (format == CF_UNICODETEXT) return c.data.count(CF_TEXT) ? TRUE : FALSE;
  return FALSE;
}
