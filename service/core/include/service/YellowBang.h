// The yellow-bang rule: a device node left with a problem number that marks
// a failing device (anything but 0, 21, 22 and 54) starts the yellow-bang
// scenario while host logging runs.
#pragma once

#include <cstdint>

bool IsYellowBangCode(uint32_t problemCode);
// Starts the scenario when [Modembroadbandlog] isServiceLogging is 1 and the
// code is a yellow-bang code.
void CheckYellowBang(uint32_t problemCode);
