// One simulator per host root: a lock file in the root's "sim" folder, held
// for the life of the process, names the simulator that owns the root. A
// second simulator on the same root is refused before it touches the device
// table or the control socket of the first.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

class HostRootLock {
 public:
  HostRootLock() = default;
  ~HostRootLock();
  HostRootLock(const HostRootLock&) = delete;
  HostRootLock& operator=(const HostRootLock&) = delete;

  // Takes the root; false with the reason (naming the owner's pid when
  // another simulator holds it).
  bool Acquire(const std::filesystem::path& root, std::string& error);

 private:
  int fd_ = -1;
};

}  // namespace sim
