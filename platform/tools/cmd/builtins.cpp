/*
 * Runs the interpreter's file commands directly on the host file system and prints Windows-style
 * messages to the caller's handles. RunBuiltin picks the command by its lower-cased name; apart
 * from echo, each one splits its text into switches and paths, converts the paths to native ones
 * and returns an exit code. Copy and Move share SourceFiles, which expands a source into regular
 * files, and CopyOne, which transfers the bytes. File kinds are read with symlink_status, so a
 * link is judged as itself and not as what it points at.
 */
#include "cmd/builtins.h"

#include <fcntl.h>
#include <stdio.h>

#include <system_error>
#include <vector>

#include "common/file_matches.h"
#include "common/tree_removal.h"
#include "common/tool_words.h"
#include "win32/file_io.h"

namespace fs = std::filesystem;

namespace cmd {

namespace {

constexpr const char* kNotFound = "The system cannot find the file specified.";
constexpr const char* kNoPath = "The system cannot find the path specified.";
constexpr const char* kSyntax = "The syntax of the command is incorrect.";

// The result of the write is dropped, so failing output does not change a command's exit code.
void Write(HANDLE h, const std::string& text) {
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
void Out(const Streams& s, const std::string& line) { Write(s.out, line + "\r\n"); }
void Err(const Streams& s, const std::string& line) { Write(s.err, line + "\r\n"); }

struct Words {
  std::vector<std::string> switches;  // lower case, with the slash
  std::vector<std::string> paths;
};

Words Split(const std::string& arguments) {
  Words w;
  for (auto& word : tools::SplitToolWords(arguments)) {
    // Any word of two or more characters that starts with a slash is a switch, wherever it stands:
    // "/S" is kept as "/s", while a lone "/" counts as a path.
    if (word.size() >= 2 && word[0] == '/') {
      w.switches.push_back(tools::Lower(word));
    } else {
      w.paths.push_back(std::move(word));
    }
  }
  return w;
}

bool Has(const Words& w, const char* s) {
  for (const auto& x : w.switches)
    if (x == s) return true;
  return false;
}

bool EndsWithSeparator(const std::string& p) { return !p.empty() && (p.back() == '\\' || p.back() == '/'); }

// False for a link to a folder and for a missing path, so callers treat such a link as a plain
// name that can be replaced.
bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

// Copies one file's bytes; a link at the target is replaced, never written
// through.
bool CopyOne(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (tools::IsLink(to)) fs::remove(to, ec);
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// The regular files a copy or move source names: a wildcard's matches, a
// folder's files, or the file itself.
std::vector<fs::path> SourceFiles(const std::string& source) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder without a wildcard is searched as if "\*" had been added: "C:\logs" becomes
  // "C:\logs\*", and "C:\logs\" gets only the "*". Subfolders and links among the matches are
  // dropped below.
  const std::vector<fs::path> entries =
      !tools::HasWildcard(source) && IsFolder(tools::Native(source))
          ? tools::MatchEntries(source + (EndsWithSeparator(source) ? "*" : "\\*"))
          : tools::MatchEntries(source);
  for (const auto& e : entries)
    if (fs::is_regular_file(fs::symlink_status(e, ec))) files.push_back(e);
  return files;
}

// Keeps the closing separator, so a file name can be appended as is: "C:\a\*.txt" gives "C:\a\",
// and "*.txt" gives an empty string.
std::string FolderPart(const std::string& p) {
  const std::size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

// Works on the raw text without splitting it, so quotes and runs of blanks are printed as they
// were typed.
int Echo(const std::string& arguments, const Streams& s) {
  if (arguments.find_first_not_of(" \t") == std::string::npos) {
    Out(s, "ECHO is on.");
    return 0;
  }
  Out(s, arguments);
  return 0;
}

int Copy(const std::string& arguments, const Streams& s) {
  const Words w = Split(arguments);
  if (w.paths.empty() || w.paths.size() > 2) {
    Err(s, kSyntax);
    return 1;
  }
  const std::string& source = w.paths[0];
  // The closing separator in the default makes the target count as a folder below, even before it
  // is looked up.
  const std::string target = w.paths.size() == 2 ? w.paths[1] : ".\\";
  const std::vector<fs::path> files = SourceFiles(source);
  if (files.empty()) {
    Err(s, kNotFound);
    Out(s, "        0 file(s) copied.");
    return 1;
  }
  const fs::path to = tools::Native(target);
  const bool intoFolder = IsFolder(to) || EndsWithSeparator(target);
  // A closing separator promises a folder. If "out\" does not exist, the copy stops here instead
  // of creating a file called "out".
  if (intoFolder && !IsFolder(to)) {
    Err(s, kNoPath);
    Out(s, "        0 file(s) copied.");
    return 1;
  }
  // Names are listed only when the source stands for a set; copying one plainly named file prints
  // just the count.
  const bool named = tools::HasWildcard(source) || IsFolder(tools::Native(source));
  const std::string shownFolder = IsFolder(tools::Native(source)) && !tools::HasWildcard(source)
                                      ? source + (EndsWithSeparator(source) ? "" : "\\")
                                      : FolderPart(source);
  int copied = 0;
  if (intoFolder) {
    for (const auto& f : files) {
      if (named) Out(s, shownFolder + f.filename().string());
      if (CopyOne(f, to / f.filename())) ++copied;
    }
  } else if (files.size() == 1) {
    if (named) Out(s, shownFolder + files[0].filename().string());
    if (CopyOne(files[0], to)) ++copied;
  } else {
    // Several sources into one file: the target is their concatenation.
    std::error_code ec;
    // Opening for writing would follow a link and overwrite what it points at, so the link is
    // removed first.
    if (tools::IsLink(to)) fs::remove(to, ec);
    FILE* out = std::fopen(to.c_str(), "wb");
    if (out) {
      for (const auto& f : files) {
        Out(s, shownFolder + f.filename().string());
        if (FILE* in = std::fopen(f.c_str(), "rb")) {
          char buffer[65536];
          std::size_t n;
          while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
          std::fclose(in);
        }
      }
      // The count is of targets, not sources: three files joined into one report 1. Closing
      // flushes the last buffered bytes, so a failure there leaves the count at 0.
      copied = std::fclose(out) == 0 ? 1 : 0;
    }
  }
  if (copied == 0) Err(s, kNoPath);
  Out(s, "        " + std::to_string(copied) + " file(s) copied.");
  return copied > 0 ? 0 : 1;
}

int Move(const std::string& arguments, const Streams& s) {
  const Words w = Split(arguments);
  if (w.paths.size() != 2) {
    Err(s, kSyntax);
    return 1;
  }
  const std::vector<fs::path> files = SourceFiles(w.paths[0]);
  // SourceFiles would turn a plain folder name into the files inside it, so a folder is refused
  // here; otherwise its contents would be moved out one by one.
  if (files.empty() || (tools::HasWildcard(w.paths[0]) == false && IsFolder(tools::Native(w.paths[0])))) {
    Err(s, kNotFound);
    return 1;
  }
  const fs::path to = tools::Native(w.paths[1]);
  const bool intoFolder = IsFolder(to) || EndsWithSeparator(w.paths[1]);
  if (!intoFolder && files.size() > 1) {
    Err(s, "Cannot move multiple files to a single file.");
    return 1;
  }
  int moved = 0;
  for (const auto& f : files) {
    const fs::path target = intoFolder ? to / f.filename() : to;
    std::error_code ec;
    // A folder that already has the target's name is left alone, and the file is not counted as
    // moved.
    if (IsFolder(target)) continue;
    fs::rename(f, target, ec);
    // A rename cannot cross file systems, so the bytes are copied and the source is removed
    // afterwards. That removal overwrites ec: success clears the rename's error and lets the file
    // be counted, while a failed copy leaves the error in place.
    if (ec && ec == std::errc::cross_device_link && CopyOne(f, target)) fs::remove(f, ec);
    if (!ec) ++moved;
  }
  // Only a complete failure gives exit code 1. If two of three files move, the count says 2 and
  // the code is 0.
  if (moved == 0) {
    Err(s, "Access is denied.");
    Out(s, "        0 file(s) moved.");
    return 1;
  }
  Out(s, "        " + std::to_string(moved) + " file(s) moved.");
  return 0;
}

int MakeFolder(const std::string& arguments, const Streams& s) {
  const Words w = Split(arguments);
  if (w.paths.empty()) {
    Err(s, kSyntax);
    return 1;
  }
  // One bad path does not stop the rest; once set, the 1 stays even if later folders are created.
  int code = 0;
  for (const auto& p : w.paths) {
    const fs::path native = tools::Native(p);
    std::error_code ec;
    // Checked first because create_directories reports no error for a folder that is already
    // there. A dangling link also counts as taken.
    if (fs::exists(fs::symlink_status(native, ec))) {
      Err(s, "A subdirectory or file " + p + " already exists.");
      code = 1;
      continue;
    }
    fs::create_directories(native, ec);
    if (ec) {
      Err(s, kNoPath);
      code = 1;
    }
  }
  return code;
}

int Rename(const std::string& arguments, const Streams& s) {
  const Words w = Split(arguments);
  // The new name must be bare, with no separator or colon, because it is joined to the source's
  // own folder below.
  if (w.paths.size() != 2 || w.paths[1].find_first_of("\\/:") != std::string::npos) {
    Err(s, kSyntax);
    return 1;
  }
  const std::vector<fs::path> sources = tools::MatchEntries(w.paths[0]);
  // Exactly one entry may match, so a wildcard that finds two files is refused before anything is
  // renamed.
  bool ok = sources.size() == 1;
  if (ok) {
    const fs::path target = sources[0].parent_path() / w.paths[1];
    // Never replaces: the rename fails when the name is taken.
    ok = ::renameat2(AT_FDCWD, sources[0].c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  }
  if (!ok) {
    Err(s, "A duplicate file name exists, or the file cannot be found.");
    return 1;
  }
  return 0;
}

int RemoveFolder(const std::string& arguments, const Streams& s) {
  const Words w = Split(arguments);
  if (w.paths.empty()) {
    Err(s, kSyntax);
    return 1;
  }
  // The last failure decides the code: a missing folder (2) followed by a non-empty one (1)
  // returns 1. A later success does not reset it.
  int code = 0;
  for (const auto& p : w.paths) {
    const fs::path native = tools::Native(p);
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(native, ec);
    if (!fs::exists(st)) {
      Err(s, kNotFound);
      code = 2;
      continue;
    }
    if (!fs::is_directory(st) && !fs::is_symlink(st)) {
      Err(s, "The directory name is invalid.");
      code = 1;
      continue;
    }
    if (Has(w, "/s")) {
      // A link is taken away, never entered.
      tools::RemoveTree(native, ec);
    } else {
      // Without /s only an empty folder goes, and for a link just the link itself is removed.
      fs::remove(native, ec);
      if (ec == std::errc::directory_not_empty) {
        Err(s, "The directory is not empty.");
        code = 1;
        continue;
      }
    }
    if (ec) {
      Err(s, "Access is denied.");
      code = 1;
    }
  }
  return code;
}

}  // namespace

// Keep these names in step with the dispatch in RunBuiltin.
bool IsBuiltin(const std::string& name) {
  const std::string n = tools::Lower(name);
  return n == "echo" || n == "copy" || n == "move" || n == "mkdir" || n == "md" || n == "rename" || n == "ren" ||
         n == "rmdir" || n == "rd";
}

int RunBuiltin(const std::string& name, const std::string& arguments, const Streams& streams) {
  const std::string n = tools::Lower(name);
  if (n == "echo") return Echo(arguments, streams);
  if (n == "copy") return Copy(arguments, streams);
  if (n == "move") return Move(arguments, streams);
  if (n == "mkdir" || n == "md") return MakeFolder(arguments, streams);
  if (n == "rename" || n == "ren") return Rename(arguments, streams);
  // Every name not matched above ends up here, not just rmdir and rd, so callers must have checked
  // the name with IsBuiltin first.
  return RemoveFolder(arguments, streams);
}

}  // namespace cmd
