// The commands whose replies carry binary bytes: their lines are values
// whatever the bytes, never noise. The module's AT commands the workbench
// sends today all answer in text, so the list is empty; a command that reads
// raw data from the module belongs here.
#pragma once

#include <string_view>

// `command` as sent (line ends allowed); its name is looked up.
bool CommandExpectsBinaryReply(std::string_view command);
