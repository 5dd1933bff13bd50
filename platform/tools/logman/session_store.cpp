/*
 * Keeps each session as a text file of "key value" lines and lets logman runs take turns.
 * SaveSession and LoadSession must agree on the keys. Neither takes the lock: a command holds a
 * StoreLock around its whole read, change and save, while a running writer loads its record
 * without it and relies on the rename in SaveSession to find a whole file.
 */
#include "logman/session_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/tool_words.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace logman {

namespace {

fs::path Folder() { return win32::host::Root() / "Tools" / "logman"; }
// Lower-casing makes names that differ only in case share one record; the "name" line keeps the
// spelling given.
fs::path PathOf(const std::string& name) { return Folder() / (tools::Lower(name) + ".session"); }

}  // namespace

StoreLock::StoreLock() {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  // A flock lasts while a copy of its descriptor is open, so O_CLOEXEC keeps a program started
  // under the lock from holding on to it.
  fd_ = ::open((Folder() / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Session> LoadSession(const std::string& name) {
  std::ifstream in(PathOf(name));
  if (!in) return std::nullopt;
  Session s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    std::string rest;
    // Takes the rest of the line, so names and paths may contain spaces.
    std::getline(words >> std::ws, rest);
    if (key == "name") s.name = rest;
    if (key == "file") s.file = rest;
    if (key == "circular") s.circular = rest == "1";
    if (key == "max") s.maxMb = std::atol(rest.c_str());
    if (key == "writer") {
      std::istringstream w(rest);
      w >> s.writer >> s.writerStart;
    }
    if (key == "provider") {
      std::istringstream p(rest);
      std::string guid, keywords;
      tools::TraceProvider provider;
      p >> guid >> keywords >> provider.level;
      std::getline(p >> std::ws, provider.name);
      tools::ParseGuid(guid, provider.guid);
      provider.keywords = std::strtoull(keywords.c_str(), nullptr, 16);
      s.providers.push_back(provider);
    }
  }
  // An empty or nameless file counts as no session.
  if (s.name.empty()) return std::nullopt;
  return s;
}

bool SaveSession(const Session& s) {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  const fs::path target = PathOf(s.name);
  const fs::path temporary = target.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "name " << s.name << "\nfile " << s.file.string() << "\ncircular " << (s.circular ? 1 : 0) << "\nmax "
        << s.maxMb << "\nwriter " << s.writer << " " << (s.writerStart.empty() ? "-" : s.writerStart) << "\n";
    for (const auto& p : s.providers) {
      char keywords[20];
      std::snprintf(keywords, sizeof keywords, "%llx", static_cast<unsigned long long>(p.keywords));
      out << "provider " << tools::GuidText(p.guid) << " " << keywords << " " << p.level << " " << p.name << "\n";
    }
    // A failed write returns before the rename and leaves the old record in place.
    if (!out.flush()) return false;
  }
  fs::rename(temporary, target, ec);
  return !ec;
}

void ForgetSession(const std::string& name) {
  std::error_code ec;
  fs::remove(PathOf(name), ec);
}

}  // namespace logman
