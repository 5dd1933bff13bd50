// taskkill stand-in: see taskkill_command.h.
#include <string>
#include <vector>

#include "taskkill/taskkill_command.h"

// Hands the arguments to RunTaskkill and exits with the code it returns.
int main(int argc, char** argv) { return taskkill::RunTaskkill(std::vector<std::string>(argv + 1, argv + argc)); }
