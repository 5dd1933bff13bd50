// Folder searches: FindFirstFile takes a snapshot of the matching entries in
// name order; FindNextFile walks it.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "file_errors.h"
#include "file_info.h"
#include "win32/detail/wildcard.h"
#include "win32/detail/kernel_object.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/text.h"

using namespace win32::detail;
namespace fs = std::filesystem;

namespace {

// A name with the attributes it had when the search began; later steps of the search do not go
// back to the disk.
struct Entry {
  std::wstring name;
  WIN32_FILE_ATTRIBUTE_DATA info;
};

// The state behind a search handle. The entries do not change after construction and the position
// only moves forward under the mutex, so threads sharing a handle each receive different entries.
class FindObject final : public KernelObject {
 public:
  explicit FindObject(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  bool IsSignaledLocked(DWORD) const override { return false; }

  // The next entry, or false at the end.
  bool Next(Entry* out) {
    std::lock_guard<std::mutex> lock(mu_);
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

std::wstring UpperKey(std::wstring_view name) {
  std::wstring key(name);
  for (auto& c : key) c = static_cast<wchar_t>(std::towupper(c));
  return key;
}

// Decides by path text alone, without touching the disk. True for "/" and for a one-letter folder
// directly under the host root, which is what "C:\" maps to.
bool IsDriveRoot(const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  if (normal == "/") return true;
  const std::string last = normal.filename().string();
  return normal.parent_path() == win32::host::Root().lexically_normal() && last.size() == 1 &&
         std::isalpha(static_cast<unsigned char>(last[0]));
}

// Collects the entries of one search. Sets the last error and returns false
// when the folder is missing or nothing matches.
bool Collect(std::wstring_view search, std::vector<Entry>* out) {
  const std::size_t cut = search.find_last_of(L"\\/");
  std::wstring_view folderText, pattern;
  if (cut != std::wstring_view::npos) {
    // The separator stays with the folder: "\*.txt" must give the folder "\", since an empty
    // folder text would mean the current directory. "C:\dir\*.txt" splits into "C:\dir\" and
    // "*.txt".
    folderText = search.substr(0, cut + 1);
    pattern = search.substr(cut + 1);
  } else if (search.size() >= 2 && search[1] == L':') {
    // A drive without a separator, such as "C:*.txt", splits into "C:" and "*.txt".
    folderText = search.substr(0, 2);
    pattern = search.substr(2);
  } else {
    pattern = search;
  }
  // A search ending in a separator, such as "C:\dir\", names no entry to look for.
  if (pattern.empty()) return FailWith(ERROR_FILE_NOT_FOUND);

  const fs::path folder = folderText.empty() ? fs::path(".") : fs::path(win32::host::ToNative(folderText));
  struct stat st {};
  // Checked apart from the listing so that a missing folder and a folder without matches give
  // different errors.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);

  std::vector<Entry> found;
  std::error_code ec;
  // With the error_code overloads a listing failure ends the loop instead of throwing through the
  // API.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::wstring name = win32::Utf8ToWide(it->path().filename().string());
    // Longer names would not fit in cFileName with their terminator; Fill relies on this limit
    // when it copies.
    if (name.size() >= MAX_PATH || !MatchesFilePattern(pattern, name)) continue;
    Entry e{name, {}};
    // An entry removed since the listing is simply not reported.
    if (QueryFileInfo(it->path().string(), &e.info) != 0) continue;
    found.push_back(std::move(e));
  }
  // Directory order is unspecified, so sorting makes the results repeatable. Names compare in
  // upper case first; the exact name breaks ties, so "A.txt" comes before "a.txt" when both exist.
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    const std::wstring ka = UpperKey(a.name), kb = UpperKey(b.name);
    return ka != kb ? ka < kb : a.name < b.name;
  });

  // directory_iterator leaves out "." and "..", so they are added by hand if they match the
  // pattern. A drive root has neither.
  if (!IsDriveRoot(folder)) {
    std::vector<Entry> dots;
    for (const wchar_t* dot : {L".", L".."}) {
      if (!MatchesFilePattern(pattern, dot)) continue;
      Entry e{dot, {}};
      if (QueryFileInfo((folder / win32::WideToUtf8(dot)).string(), &e.info) == 0) dots.push_back(std::move(e));
    }
    // Inserted after the sort to keep them in front; sorted with the rest, a name like "!a" would
    // come before ".".
    found.insert(found.begin(), dots.begin(), dots.end());
  }
  // An empty result is a failure, which lets FindFirstFileW take its first entry without a check.
  if (found.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  *out = std::move(found);
  return true;
}

void Fill(const Entry& e, WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = e.info.dwFileAttributes;
  data->ftCreationTime = e.info.ftCreationTime;
  data->ftLastAccessTime = e.info.ftLastAccessTime;
  data->ftLastWriteTime = e.info.ftLastWriteTime;
  data->nFileSizeHigh = e.info.nFileSizeHigh;
  data->nFileSizeLow = e.info.nFileSizeLow;
  // The extra character is the terminator.
  std::wmemcpy(data->cFileName, e.name.c_str(), e.name.size() + 1);
}

void Narrow(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* data) {
  *data = WIN32_FIND_DATAA{};
  data->dwFileAttributes = wide.dwFileAttributes;
  data->ftCreationTime = wide.ftCreationTime;
  data->ftLastAccessTime = wide.ftLastAccessTime;
  data->ftLastWriteTime = wide.ftLastWriteTime;
  data->nFileSizeHigh = wide.nFileSizeHigh;
  data->nFileSizeLow = wide.nFileSizeLow;
  std::string name = win32::WideToUtf8(wide.cFileName);
  // UTF-8 can need several bytes for one wide character, so a name that fitted before may be too
  // long now. It is cut to leave room for the terminator.
  if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
  std::copy(name.begin(), name.end(), data->cFileName);
  data->cFileName[name.size()] = '\0';
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !*fileName || !findData) {
    // A missing name takes precedence over a missing buffer when both are absent.
    SetLastError(fileName && *fileName ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Entry> entries;
  if (!Collect(fileName, &entries)) return INVALID_HANDLE_VALUE;
  auto find = std::make_shared<FindObject>(std::move(entries));
  Entry first;
  find->Next(&first);
  Fill(first, findData);
  // Clears any older error code, so a caller that checks it after success does not see a stale
  // failure.
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::move(find));
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring wide = win32::Utf8ToWide(fileName);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(wide.c_str(), &data);
  // The wide data is filled only on success, so it must not be read after a failure.
  if (h != INVALID_HANDLE_VALUE) Narrow(data, findData);
  return h;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  auto f = LookupHandleAs<FindObject>(find);
  if (!f) return FailWith(ERROR_INVALID_HANDLE);
  if (!findData) return FailWith(ERROR_INVALID_PARAMETER);
  Entry e;
  // This code lets callers tell the normal end of a search from a real failure.
  if (!f->Next(&e)) return FailWith(ERROR_NO_MORE_FILES);
  Fill(e, findData);
  return TRUE;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
  if (!findData) return FailWith(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW data;
  if (!FindNextFileW(find, &data)) return FALSE;
  Narrow(data, findData);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // The type check comes first, so a handle to another kind of object is refused and stays open.
  if (!LookupHandleAs<FindObject>(find) || !RemoveHandle(find)) return FailWith(ERROR_INVALID_HANDLE);
  return TRUE;
}
