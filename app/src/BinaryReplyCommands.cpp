/*
 * Tells whether a command's reply may be binary; the name table is empty, so the answer is false
 * for every command.
 */
#include "app/BinaryReplyCommands.h"

#include <array>

#include "app/AtCommandName.h"

namespace {

// Names as AtCommandName gives them ("+CFSN").
constexpr std::array<std::string_view, 0> kBinaryReplyCommands{};

}  // namespace

bool CommandExpectsBinaryReply(std::string_view command) {
  for (const std::string_view name : kBinaryReplyCommands)
    if (CommandAsksFor(command, name)) return true;
  return false;
}
