#include "support/host_root.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "win32/host.h"
#include "win32/host_tasks.h"

namespace testing_support {

ScopedHostRoot::ScopedHostRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kt590-host-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
  std::filesystem::create_directories(path_ / "C");
#ifdef KT590_PING_TOOL
  // The ping stand-in, where the process layer finds a bare "ping" first.
  const std::filesystem::path system32 = path_ / "C" / "Windows" / "System32";
  std::filesystem::create_directories(system32);
  std::filesystem::create_symlink(KT590_PING_TOOL, system32 / "ping");
#endif
#ifdef KT590_TOOLS_DIR
  // The tool stand-ins, the command interpreter and the host's Mobile
  // Broadband service (started on first use), laid the same way.
  std::filesystem::create_directories(path_ / "C" / "Windows" / "System32");
  std::error_code ec;
  for (const auto& tool : std::filesystem::directory_iterator(KT590_TOOLS_DIR, ec))
    std::filesystem::create_symlink(tool.path(), path_ / "C" / "Windows" / "System32" / tool.path().filename(), ec);
#endif
  ::setenv(win32::host::kRootVariable, path_.c_str(), 1);
}

ScopedHostRoot::~ScopedHostRoot() {
  // The tools' background processes (trace session writers) end with it.
  win32::host::StopBackgroundTasks();
  ::unsetenv(win32::host::kRootVariable);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
