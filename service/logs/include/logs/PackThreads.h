// Pack threads started by the stop operations: each packs its list of
// targets one after the other; the stop sequence joins those it was handed.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

struct PackJob {
  std::wstring target;
  std::wstring source;
  DWORD timeoutMs;
  int type;
};

// Starts a thread that packs the jobs in order. With `joined` its handle is
// kept for JoinPackThreads; otherwise it runs detached.
void StartPackThread(std::vector<PackJob> jobs, bool joined = true);
// Waits for the kept pack threads (and `extra`, when not null) at most
// `boundMs` in all and forgets them; false when one still runs.
bool JoinPackThreads(DWORD boundMs, HANDLE extra = nullptr);
