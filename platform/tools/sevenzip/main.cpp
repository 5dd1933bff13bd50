// 7z.exe of the service's install folder: the wrapper over the system's 7zz.
// It maps the Windows command line onto the host root (see
// sevenzip_arguments.h) and replaces itself with 7zz, found on PATH and given
// the arguments as an argument vector, never through a shell; 7zz's output
// and exit code are its own. Exit code 2 when 7zz is not installed.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sevenzip/sevenzip_arguments.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = sevenzip::SevenZipArguments(std::vector<std::string>(argv + 1, argv + argc));
  std::vector<char*> argvOut{const_cast<char*>("7zz")};
  for (auto& a : args) argvOut.push_back(a.data());
  argvOut.push_back(nullptr);
  ::execvp("7zz", argvOut.data());
  std::fputs("7z.exe: 7zz is not installed\n", stderr);
  return 2;
}
