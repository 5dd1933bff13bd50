// The folder browser and the open-file dialog: scripted and journaled on the
// headless display, a path prompt window on X11.
#include "win32/shell_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>

#include "box_journal.h"
#include "display_backend.h"
#include "path_prompt_window.h"
#include "win32/host.h"
#include "win32/text.h"

// The path travels inside the id list itself. The one declared element of path already covers the
// terminator, so sizeof plus the character count is enough room.
struct ITEMIDLIST {
  std::uint32_t magic;
  wchar_t path[1];  // zero-terminated, allocated to fit
};

namespace {

constexpr std::uint32_t kMagic = 0x50494431;  // an id list made here
// Per thread and reset at the start of each GetOpenFileNameW call, so CommDlgExtendedError tells
// of the latest open dialog on the calling thread; the folder browser leaves it alone.
thread_local DWORD t_dialogError = 0;

struct Script {
  std::mutex m;
  bool loaded = false;
  std::deque<std::wstring> answers;
};

// Created on first use and not destroyed at exit, so the mutex and queue stay usable while the
// process winds down. Callers take s.m before touching the other fields.
Script& TheScript() {
  static auto* s = new Script;
  return *s;
}

// Reads the environment once; loaded is set before the variable is looked up, so a missing
// variable is not asked for again. The caller holds s.m.
void LoadLocked(Script& s) {
  if (s.loaded) return;
  s.loaded = true;
  const char* v = std::getenv(win32::dialogs::kAnswersVariable);
  if (!v) return;
  const std::wstring all = win32::Utf8ToWide(v);
  size_t pos = 0;
  // The test is <= so that the piece after the last bar counts too: "a|CANCEL|b" gives three
  // answers and "a|" gives two, the second empty. At the end pos becomes size + 1, which stops the
  // loop.
  while (pos <= all.size()) {
    size_t bar = all.find(L'|', pos);
    if (bar == std::wstring::npos) bar = all.size();
    s.answers.push_back(all.substr(pos, bar - pos));
    pos = bar + 1;
  }
}

// The next answer; empty for a cancel (also when the script is used up).
std::wstring NextAnswer() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  LoadLocked(s);
  if (s.answers.empty()) return L"";
  std::wstring a = s.answers.front();
  s.answers.pop_front();
  if (a == L"CANCEL") a.clear();
  return a;
}

bool Headless() { return win32::ui::Display().kind() == win32::display::Kind::Headless; }

// Returns null when the allocation fails. The caller owns the block and gives it back through
// ILFree, which must stay paired with CoTaskMemAlloc.
PIDLIST_ABSOLUTE MakeIdList(const std::wstring& path) {
  const size_t bytes = sizeof(ITEMIDLIST) + path.size() * sizeof(wchar_t);
  auto* p = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(bytes));
  if (!p) return nullptr;
  p->magic = kMagic;
  std::memcpy(p->path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return p;
}

// Trailing separators go first, or "C:\docs\" would give an empty name instead of "docs". A path
// without a separator is returned whole.
std::wstring LastComponent(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  const size_t cut = p.find_last_of(L"\\/");
  return cut == std::wstring::npos ? p : p.substr(cut + 1);
}

// The error_code overloads make a failed lookup count as not existing instead of throwing.
bool Exists(const std::wstring& path, bool folder) {
  std::error_code ec;
  const std::filesystem::path native = win32::host::ToNative(std::wstring_view(path));
  return folder ? std::filesystem::is_directory(native, ec) : std::filesystem::is_regular_file(native, ec);
}

}  // namespace

namespace win32::dialogs {

// Replaces what is left of the queue. Setting loaded keeps a later LoadLocked from appending the
// environment's answers to these.
void SetScriptedAnswers(const std::vector<std::wstring>& answers) {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  s.loaded = true;
  s.answers.assign(answers.begin(), answers.end());
}

std::vector<std::wstring> RemainingAnswers() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  LoadLocked(s);
  return std::vector<std::wstring>(s.answers.begin(), s.answers.end());
}

}  // namespace win32::dialogs

void ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

// Null means cancelled or out of memory. The chosen path is not checked for existence, and the
// headless journal records it before the display name is filled.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi) {
  if (!bi) return nullptr;
  const std::wstring title = bi->lpszTitle ? bi->lpszTitle : L"Browse For Folder";
  std::wstring path;
  if (Headless()) {
    path = NextAnswer();
    win32::ui::AppendToJournal(title, L"", "FOLDER", path.empty() ? L"CANCEL" : path);
  } else if (!win32::ui::PromptForPath(bi->hwndOwner, title, L"Folder:", L"", path)) {
    path.clear();
  }
  if (path.empty()) return nullptr;
  if (bi->pszDisplayName) {
    // The caller's buffer is taken to hold MAX_PATH characters, so the name is cut to leave room
    // for the terminator.
    const std::wstring name = LastComponent(path).substr(0, MAX_PATH - 1);
    std::memcpy(bi->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  }
  return MakeIdList(path);
}

// The magic check turns away lists that MakeIdList did not fill. A path of MAX_PATH characters or
// more fails with out set to an empty string, since the terminator would not fit.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR out) {
  if (!pidl || !out || pidl->magic != kMagic) return FALSE;
  const size_t n = wcslen(pidl->path);
  if (n >= MAX_PATH) {
    out[0] = 0;
    return FALSE;
  }
  std::memcpy(out, pidl->path, (n + 1) * sizeof(wchar_t));
  return TRUE;
}

// A cancel and a refusal by the flags both return FALSE with the error left at 0; bad arguments
// and a short buffer set a code. The output fields are filled after all checks have passed.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  t_dialogError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_dialogError = 0xFFFF;  // CDERR_DIALOGFAILURE
    return FALSE;
  }
  const std::wstring title = ofn->lpstrTitle ? ofn->lpstrTitle : L"Open";
  const std::wstring initial = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
  std::wstring path;
  std::wstring refusal;
  if (Headless()) {
    path = NextAnswer();
  } else if (!win32::ui::PromptForPath(ofn->hwndOwner, title, L"File:", initial, path)) {
    path.clear();
  }
  if (!path.empty()) {
    // The dialog lets no one pick what its flags rule out.
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) refusal = L"no such file";
    // A bare file name has an empty parent, and the folder check is skipped for it.
    std::wstring parent = path.substr(0, path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/"));
    if (refusal.empty() && (ofn->Flags & OFN_PATHMUSTEXIST) && !parent.empty() && !Exists(parent, true))
      refusal = L"no such folder";
  }
  if (Headless())
    win32::ui::AppendToJournal(title, initial, "OPENFILE",
                               path.empty() ? L"CANCEL" : refusal.empty() ? path : L"REFUSED " + path);
  if (path.empty() || !refusal.empty()) {
    if (!refusal.empty())
      std::fprintf(stderr, "GetOpenFileName: refusing \"%s\": %s\n", win32::WideToUtf8(path).c_str(),
                   win32::WideToUtf8(refusal).c_str());
    return FALSE;
  }
  // The count includes the terminator: a path of 13 characters needs nMaxFile of at least 14. On
  // failure the start of the buffer receives the needed size, capped at 0xFFFF.
  if (path.size() + 1 > ofn->nMaxFile) {
    t_dialogError = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) *reinterpret_cast<WORD*>(ofn->lpstrFile) = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  const size_t slash = path.find_last_of(L"\\/");
  const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of(L'.');
  ofn->nFileOffset = static_cast<WORD>(nameStart);
  // For "C:\docs\a.txt" the name starts at 8 and the extension at 10. Without a dot after the
  // name's first character, as in "C:\a.b\c", the offset is the path's length and so points at the
  // terminator.
  ofn->nFileExtension = static_cast<WORD>(dot != std::wstring::npos && dot > nameStart ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    const std::wstring name = path.substr(nameStart).substr(0, ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  }
  return TRUE;
}

DWORD CommDlgExtendedError() { return t_dialogError; }
