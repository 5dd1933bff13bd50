// Why the last port open on the calling thread failed, in words a person can
// act on, where the error code alone cannot say it: the port is held by
// another program (named, with its process id), or the user lacks the right
// to open it (naming the device and the group that grants it). Empty when
// the last open succeeded or failed for another reason.
#pragma once

#include <string>

namespace serial {

std::wstring LastPortOpenProblem();

}  // namespace serial
