// The program log's lines for what the COM AT worker takes out of the input:
// unsolicited lines, noise, late answers and input between commands.
#pragma once

#include <string_view>
#include <vector>

#include "app/AtReplyAssembler.h"

void LogRemovedLines(const std::vector<CAtReplyAssembler::RemovedLine>& removed);

// Text that came while no command waited for it; `afterTimeOut`: the answer
// of a command that timed out.
void LogDiscardedInput(std::string_view text, bool afterTimeOut);
