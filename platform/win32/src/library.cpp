/*
 * Implements the Win32 library calls over dlopen and dlsym. A name is searched for without regard
 * to letter case, and the file found is made canonical and used as the key of a process-wide
 * table, so repeated loads share one counted entry. The entry's address is the module handle.
 * GetProcAddress and FreeLibrary look the handle up in that table before using it, and a single
 * lock covers the table and the counts.
 */
#include "win32/library.h"

#include "library_search.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "win32/errors.h"
#include "win32/host.h"
#include "win32/ordinal_exports.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

// One loaded library; its address is the handle callers hold.
struct LoadedLibrary {
  void* dl = nullptr;
  std::string path;
  int references = 0;
};

struct Libraries {
  std::mutex lock;
  std::map<std::string, LoadedLibrary*> byPath;
};

Libraries& Loaded() {
  static Libraries* libraries = new Libraries;  // outlives every static destructor that may free a library
  return *libraries;
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Folds ASCII letters alone and leaves the bytes of other UTF-8 characters as they are.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The file in `folder` named `name` regardless of letter case, as Windows
// names are; "Name.dll" is also found as "libName.so".
fs::path FindIn(const fs::path& folder, const fs::path& name) {
  const std::string wanted = Lower(name.filename().string());
  // For "Name.dll" the names compared are "name.dll" and "libname.so". An exact match returns at
  // once; the shared-object name is remembered and used only if the whole folder holds no exact
  // match.
  const std::string shared =
      Lower(name.extension().string()) == ".dll" ? "lib" + Lower(name.stem().string()) + ".so" : std::string();
  std::error_code ec;
  fs::path alternative;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = Lower(entry.path().filename().string());
    if (file != wanted && (shared.empty() || file != shared)) continue;
    if (!IsFile(entry.path())) continue;
    if (file == wanted) return entry.path();
    alternative = entry.path();
  }
  return alternative;
}

fs::path ExecutableFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

fs::path Locate(const std::string& name) { return win32::detail::LocateLibrary(name); }

}  // namespace

namespace win32::detail {

fs::path LocateLibrary(const std::string& name) {
  if (name.empty()) return {};
  // A slash, a backslash or a colon makes the name a path, which is looked for in its one folder
  // and not in the search list.
  const bool bare = name.find_first_of("\\/:") == std::string::npos;
  if (!bare) {
    const fs::path full = win32::host::ToNative(std::string_view(name));
    return FindIn(full.parent_path(), full.filename());
  }
  // The program's folder, then the host's system folder; the running
  // executable's folder last, for the programs that bring their libraries
  // along.
  const fs::path system = win32::host::ToNative(std::string_view("C:\\Windows\\System32"));
  for (const fs::path& folder : {win32::host::ProgramDir(), system, ExecutableFolder()}) {
    if (fs::path found = FindIn(folder, name); !found.empty()) return found;
  }
  return {};
}

}  // namespace win32::detail

namespace {

// Compares addresses without dereferencing the handle, so an unknown or already freed value gives
// null and is not read as an entry.
LoadedLibrary* Known(Libraries& libs, HMODULE module) {
  for (auto& [path, lib] : libs.byPath)
    if (reinterpret_cast<HMODULE>(lib) == module) return lib;
  return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  const fs::path found = Locate(fileName ? fileName : "");
  if (found.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::error_code ec;
  // Different spellings and symbolic links that lead to one file get the same key, and with it the
  // same handle.
  const std::string key = fs::weakly_canonical(found, ec).string();
  Libraries& libs = Loaded();
  std::lock_guard<std::mutex> guard(libs.lock);
  if (auto it = libs.byPath.find(key); it != libs.byPath.end()) {
    ++it->second->references;
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(it->second);
  }
  // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded afterwards.
  void* dl = ::dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto* lib = new LoadedLibrary{dl, key, 1};
  libs.byPath.emplace(key, lib);
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HMODULE>(lib);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  // The temporary UTF-8 string lives until the call returns. Null is passed on and ends as
  // ERROR_MOD_NOT_FOUND.
  return LoadLibraryA(fileName ? win32::WideToUtf8(fileName).c_str() : nullptr);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  Libraries& libs = Loaded();
  std::lock_guard<std::mutex> guard(libs.lock);
  LoadedLibrary* lib = Known(libs, module);
  if (!lib) {
    SetLastError(module ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const auto value = reinterpret_cast<UINT_PTR>(procName);
  // A value below 0x10000 is an ordinal, not a pointer to a name, and must not be read as a
  // string. It is looked up in the table the library exports. A null name lands here as ordinal 0
  // and is refused.
  if (value < 0x10000) {
    const auto* table = static_cast<const win32::OrdinalTable*>(::dlsym(lib->dl, win32::kOrdinalTableSymbol));
    if (table && value != 0) {
      for (std::size_t i = 0; i < table->count; ++i)
        if (table->entries[i].ordinal == value) {
          SetLastError(ERROR_SUCCESS);
          return table->entries[i].entry;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* entry = ::dlsym(lib->dl, procName);
  // The ordinal table is data, so asking for it by name fails as if it were not exported.
  if (!entry || std::string_view(procName) == win32::kOrdinalTableSymbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<FARPROC>(entry);
}

BOOL FreeLibrary(HMODULE module) {
  Libraries& libs = Loaded();
  std::lock_guard<std::mutex> guard(libs.lock);
  LoadedLibrary* lib = Known(libs, module);
  if (!lib) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--lib->references == 0) {
    // The key is read from the entry, so the table is cleared before the entry is deleted. After
    // that, Known no longer finds the handle.
    libs.byPath.erase(lib->path);
    ::dlclose(lib->dl);
    delete lib;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
