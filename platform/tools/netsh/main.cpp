// netsh stand-in: see netsh_command.h.
#include <string>
#include <vector>

#include "netsh/netsh_command.h"

int main(int argc, char** argv) { return netsh::RunNetsh(std::vector<std::string>(argv + 1, argv + argc)); }
