/*
 * Gathers everything to copy into a list, then settles whether the destination is a file or a
 * folder, and only then changes the disk, so a refused command leaves it untouched. Walk fills the
 * list for folders and wildcards, while a single file is added directly. The question about the
 * destination comes after the source check, so it is not asked when there is nothing to copy.
 */
#include "xcopy/xcopy_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/file_matches.h"
#include "common/tool_words.h"
#include "win32/detail/wildcard.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace xcopy {

namespace {

struct Item {
  fs::path from;       // native
  std::string shown;   // the Windows form printed for it
  fs::path relative;   // under the destination folder
  bool folder = false;
};

bool EndsWithSeparator(const std::string& p) { return !p.empty() && (p.back() == '\\' || p.back() == '/'); }

// Builds the printed path: "C:\a" with b/c.txt gives "C:\a\b\c.txt". A folder that already ends in
// a separator, such as "C:\", gets no second one.
std::string Joined(std::string folder, const fs::path& relative) {
  if (!EndsWithSeparator(folder)) folder += "\\";
  std::string rel = relative.string();
  for (char& c : rel)
    if (c == '/') c = '\\';
  return folder + rel;
}

// Walks `folder` for files whose names match `pattern`; with `tree`, its
// sub-folders too (as items of their own, so that empty ones are made).
void Walk(const fs::path& folder, const std::string& shownFolder, const fs::path& relative, const std::wstring& pattern,
          bool tree, std::vector<Item>& items) {
  // A folder that cannot be opened yields no entries instead of throwing.
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(folder, ec)) entries.push_back(e);
  // Directory iteration has no defined order; sorting without regard to case fixes the order of
  // copying and printing.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return tools::Lower(a.path().filename().string()) < tools::Lower(b.path().filename().string());
  });
  std::vector<fs::directory_entry> folders;
  for (const auto& e : entries) {
    // This test must come first, because the two type tests below follow links; a link to a parent
    // folder could otherwise make the walk recurse into itself.
    if (e.is_symlink(ec)) continue;
    if (e.is_directory(ec)) {
      folders.push_back(e);
    } else if (e.is_regular_file(ec) &&
               win32::detail::MatchesFilePattern(pattern, win32::Utf8ToWide(e.path().filename().string()))) {
      items.push_back({e.path(), Joined(shownFolder, relative / e.path().filename()), relative / e.path().filename()});
    }
  }
  if (!tree) return;
  // Sub-folders come after the folder's own files and are entered whatever their names, as the
  // pattern applies to files only. shownFolder stays the top folder because `sub` already carries
  // the path below it.
  for (const auto& f : folders) {
    const fs::path sub = relative / f.path().filename();
    items.push_back({f.path(), "", sub, true});
    Walk(f.path(), shownFolder, sub, pattern, tree, items);
  }
}

// "C:\logs\*.txt" gives "*.txt" and "C:\logs\" gives "logs"; a path of separators alone gives an
// empty string.
std::string LastPart(const std::string& p) {
  std::string s = p;
  while (EndsWithSeparator(s)) s.pop_back();
  const std::size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// 'f' or 'd' from the input; 0 when it ends first.
char Answer(const Io& io) {
  // Other characters, line ends included, are skipped, so "x", Enter, "D" answers 'd'.
  for (;;) {
    const int c = io.readChar();
    if (c < 0) return 0;
    const char lower = static_cast<char>(std::tolower(c));
    if (lower == 'f' || lower == 'd') return lower;
  }
}

bool CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  // Removing the link makes the copy a new file here instead of overwriting what the link points
  // to.
  if (tools::IsLink(to)) fs::remove(to, ec);
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

}  // namespace

int RunXcopy(const std::vector<std::string>& words, const Io& io) {
  bool tree = false;
  std::vector<std::string> paths;
  for (const auto& w : words) {
    if (w.size() >= 2 && w[0] == '/') {
      if (tools::SameText(w, "/e")) tree = true;
      continue;  // /Y (no question before replacing) is how this copy always works
    }
    paths.push_back(w);
  }
  if (paths.empty() || paths.size() > 2) {
    io.line("Invalid number of parameters");
    io.line("0 File(s) copied");
    return 4;
  }
  const std::string& source = paths[0];
  // The trailing backslash marks the default as a folder, so no question is asked.
  const std::string target = paths.size() == 2 ? paths[1] : ".\\";

  std::vector<Item> items;
  const fs::path sourceNative = tools::Native(source);
  std::error_code ec;
  bool singleFile = false;
  if (tools::HasWildcard(LastPart(source))) {
    const std::size_t cut = source.find_last_of("\\/");
    const std::string folderText = cut == std::string::npos ? ".\\" : source.substr(0, cut + 1);
    const fs::path folder = tools::Native(folderText);
    if (fs::is_directory(fs::symlink_status(folder, ec)))
      Walk(folder, folderText, {}, win32::Utf8ToWide(LastPart(source)), tree, items);
  } else if (tools::IsLink(sourceNative)) {
    // A link is never followed: it is as if nothing were there.
  } else if (fs::is_directory(fs::symlink_status(sourceNative, ec))) {
    Walk(sourceNative, source, {}, L"*", tree, items);
  } else if (fs::is_regular_file(fs::symlink_status(sourceNative, ec))) {
    items.push_back({sourceNative, source, sourceNative.filename()});
    singleFile = true;
  }
  bool anyFile = false;
  for (const auto& i : items) anyFile = anyFile || !i.folder;
  // With /E, folders alone are enough: a tree of empty sub-folders is made and the run ends with 0
  // files copied and exit code 0.
  if (!anyFile && !(tree && !items.empty())) {
    io.line("File not found - " + LastPart(source));
    io.line("0 File(s) copied");
    return 4;
  }

  const fs::path to = tools::Native(target);
  bool intoFile = false;
  if (EndsWithSeparator(target) || fs::is_directory(fs::symlink_status(to, ec))) {
    intoFile = false;
  } else if (fs::exists(fs::symlink_status(to, ec))) {
    intoFile = true;
  } else {
    io.line("Does " + target + " specify a file name or directory name on the target (F = file, D = directory)?");
    const char answer = Answer(io);
    if (!answer) {
      io.line("0 File(s) copied");
      return 4;
    }
    intoFile = answer == 'f';
  }
  if (tools::IsLink(to)) {
    // The destination is never written through a link.
    io.line("File creation error - " + target);
    io.line("0 File(s) copied");
    return 4;
  }
  // Only a source named directly may go into a file; a wildcard is refused even when it matches
  // just one.
  if (intoFile && !singleFile) {
    io.line("Cannot perform a cyclic copy");
    io.line("0 File(s) copied");
    return 4;
  }

  int copied = 0;
  bool failed = false;
  for (const auto& i : items) {
    if (i.folder) {
      fs::create_directories(to / i.relative, ec);
      continue;
    }
    // A failed copy does not stop the loop: with one failure among three files, the other two are
    // still copied and counted, and the exit code is 4.
    if (CopyFile(i.from, intoFile ? to : to / i.relative)) {
      io.line(i.shown);
      ++copied;
    } else {
      io.line("File creation error - " + i.shown);
      failed = true;
    }
  }
  io.line(std::to_string(copied) + " File(s) copied");
  return failed ? 4 : 0;
}

}  // namespace xcopy
