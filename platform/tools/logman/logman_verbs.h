// What logman does for each verb; each prints what the tool prints and
// returns its exit code (0 done, 87 a refused parameter, 183 a session that
// exists already, 2 an unknown session).
#pragma once

#include "logman/logman_command.h"

namespace logman {

inline constexpr const char* kDone = "The command completed successfully.";

int RunCommand(const Command& c);
void Fail(const std::string& message);

// Creates and starts a session (also from a boot); false with the message
// printed when it cannot.
int StartSession(const std::string& name, const std::string& file, bool circular, long maxMb,
                 const std::vector<tools::TraceProvider>& providers);

}  // namespace logman
