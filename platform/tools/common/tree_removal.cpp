#include "common/tree_removal.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace tools {

namespace {

// Below this many files one thread does it all.
constexpr std::size_t kFilesPerThread = 32;
constexpr unsigned kMaxThreads = 4;

}  // namespace

bool RemoveTree(const fs::path& root, std::error_code& ec) {
  ec.clear();
  const fs::file_status top = fs::symlink_status(root, ec);
  if (ec) return false;
  if (!fs::is_directory(top)) {
    fs::remove(root, ec);
    return !ec;
  }

  // Folders in the order met (a parent before its children); everything
  // else, links to folders included, is a file to unlink.
  std::vector<fs::path> folders{root}, files;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code statusError;
    if (it->is_symlink(statusError) || !it->is_directory(statusError))
      files.push_back(it->path());
    else
      folders.push_back(it->path());
  }
  if (ec) {
    // A folder that cannot be listed: remove what can be removed the plain way.
    std::error_code again;
    fs::remove_all(root, again);
    if (!again) ec.clear();
    return !ec;
  }

  std::mutex errorLock;
  std::error_code firstError;
  std::atomic<std::size_t> next{0};
  auto unlinkSome = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
      std::error_code e;
      if (!fs::remove(files[i], e) && e) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!firstError) firstError = e;
      }
    }
  };
  const unsigned threads = static_cast<unsigned>(
      std::min<std::size_t>({kMaxThreads, std::max(1u, std::thread::hardware_concurrency()),
                             (files.size() + kFilesPerThread - 1) / kFilesPerThread}));
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(unlinkSome);
    } catch (const std::system_error&) {
      break;  // the remaining threads do the work
    }
  }
  unlinkSome();
  for (auto& h : helpers) h.join();

  // Children before their parents.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    std::error_code e;
    fs::remove(*it, e);
    if (e == std::errc::directory_not_empty) {
      // Something was added meanwhile: take it away too.
      e.clear();
      fs::remove_all(*it, e);
    }
    if (e && !firstError) firstError = e;
  }
  ec = firstError;
  return !ec;
}

}  // namespace tools
