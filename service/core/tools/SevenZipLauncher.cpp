// "7z.exe" of the install folder: runs the system's 7-Zip program with the
// same arguments, drive paths ("C:\...", also after a switch such as
// "-oC:\...") mapped onto the host. Exits with 7-Zip's exit code, or 2 when
// no 7-Zip program is installed.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "win32/host.h"

namespace {

bool IsDrivePath(const std::string& s, std::size_t at) {
  return s.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(s[at])) && s[at + 1] == ':' &&
         (s[at + 2] == '\\' || s[at + 2] == '/');
}

std::string MapArgument(const std::string& arg) {
  if (IsDrivePath(arg, 0)) return win32::host::ToNative(arg);
  // A switch with a path glued to it: -o, -w, -i!, -x!, -ax!, ...
  if (arg.size() > 1 && arg[0] == '-') {
    for (std::size_t at = 1; at + 2 < arg.size(); ++at)
      if (IsDrivePath(arg, at)) return arg.substr(0, at) + win32::host::ToNative(arg.substr(at));
  }
  return arg;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(MapArgument(argv[i]));
  for (const char* program : {"7z", "7zz", "7za"}) {
    std::vector<char*> argvOut{const_cast<char*>(program)};
    for (auto& a : args) argvOut.push_back(a.data());
    argvOut.push_back(nullptr);
    ::execvp(program, argvOut.data());
  }
  std::fputs("7z.exe: no 7-Zip program is installed (7z, 7zz or 7za)\n", stderr);
  return 2;
}
