// The folder of the running program, as the module file name gives it in the
// ANSI code page, cut just after its last backslash. The name is taken whole,
// however long it is.
#pragma once

#include <string>

std::string GetProgramFolderA();
