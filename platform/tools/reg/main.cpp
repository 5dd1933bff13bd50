// reg stand-in: see reg_command.h.
#include <string>
#include <vector>

#include "reg/reg_command.h"

int main(int argc, char** argv) { return reg::RunReg(std::vector<std::string>(argv + 1, argv + argc)); }
