// The command line of the logman stand-in:
//   logman create trace|start|update [trace]|stop|delete
//          [-n] NAME | "NAME" | autosession\NAME
//          [-o FILE] [-mode Circular|localsequencenewfile] [-f bincirc] [-max MB]
//          [-nb MIN MAX] [-bs KB] [-ft SECONDS] [-ct CLOCK] [-ow] [-ets]
//          [-p PROVIDER [KEYWORDS [LEVEL]] | -p PROVIDER (KEYWORD,...)]...
// A provider is a name or a GUID; its keywords a mask (0x...) or a list of
// keyword names in parentheses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/trace_records.h"

namespace logman {

struct Command {
  std::string verb;  // "create", "start", "update", "stop", "delete"
  std::string name;
  bool autosession = false;
  std::string output;  // as written
  std::string mode;    // lower case: "circular", "localsequencenewfile", or empty
  std::optional<long> maxMb;
  long minBuffers = 0, maxBuffers = 0, bufferKb = 0, flushSeconds = 0;
  std::string clock;
  bool ets = false;  // -ets: the line acts on the event-trace session itself
  std::vector<tools::TraceProvider> providers;
  std::string error;  // set when the line is refused: the message to print
};

Command ParseCommand(const std::vector<std::string>& args);

// Keywords of a keyword list: each name stands for one bit of its own.
std::uint64_t KeywordBits(const std::string& list);

}  // namespace logman
