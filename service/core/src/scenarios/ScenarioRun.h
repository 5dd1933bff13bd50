// What a detector run holds: its slot, the id it owns the slot with, the stop
// event its starter handed over (or none) and, for a run without an event,
// the wake count at its start. And the waits every detector uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "service/ScenarioEngine.h"
#include "win32/types.h"

struct ScenarioRun {
  ScenarioSlot slot;
  std::uint64_t id;
  HANDLE stopEvent;
  std::uint64_t wakeRing;

  // The slot is still this run's: no stop has cleared it.
  bool Running() const;
  // Gives the slot up (when it is still this run's).
  void Clear() const;
};

enum class StopWait { kStopped, kTimeUp, kFailed };

// Waits `ms` on the run's stop event; no wait when the run was cleared
// already, and a run found cleared afterwards counts as stopped.
StopWait WaitForStop(const ScenarioRun& run, DWORD ms);
// For a run without a stop event: the same time on the process-wide wake
// of the start-up checks.
StopWait PauseForWake(const ScenarioRun& run, DWORD ms);

// The no-internet-access failure count of the slot.
extern std::atomic<std::uint32_t> g_niaFailures;

// The detector bodies.
void CellularMissingThread(const ScenarioRun& run);
void DisconnectScenarioThread(const ScenarioRun& run);
void NoServiceScenarioThread(const ScenarioRun& run);
void SimLostThread(const ScenarioRun& run);
void ModemCoredumpScenarioThread(const ScenarioRun& run);
void YellowBangScenarioThread(const ScenarioRun& run);
void NIAScenarioMonitorThread(const ScenarioRun& run);
void MBIMDetectThread(const ScenarioRun& run);
void PingDetectThread(const ScenarioRun& run);
