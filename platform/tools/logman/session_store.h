// The trace sessions logman knows, one file each under the host root,
// <root>/Tools/logman/<name>.session, and a lock that orders logman runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/trace_records.h"

namespace logman {

struct Session {
  std::string name;
  std::filesystem::path file;  // native; "%d" in it is the sequence number
  bool circular = true;
  long maxMb = 0;
  pid_t writer = 0;  // 0 when stopped
  std::string writerStart;  // the writer's start time, so that a reused id is never hit
  std::vector<tools::TraceProvider> providers;
};

// Holds the store's lock for its life.
class StoreLock {
 public:
  StoreLock();
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

std::optional<Session> LoadSession(const std::string& name);
bool SaveSession(const Session& session);
void ForgetSession(const std::string& name);

}  // namespace logman
