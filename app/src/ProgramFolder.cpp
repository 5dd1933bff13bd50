#include "app/ProgramFolder.h"

#include <vector>

#include "win32/module.h"
#include "win32/types.h"

std::string GetProgramFolderA() {
  // A buffer that the name fills completely may have cut it: grow and ask
  // again until the name fits.
  std::vector<char> buffer(MAX_PATH * 2);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size() - 1) {
      const std::string path(buffer.data(), n);
      const std::size_t cut = path.rfind('\\');
      return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}
