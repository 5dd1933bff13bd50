// The scenario engine: while host logging runs, detector threads watch the
// modem for failure scenarios and hand each confirmed one to the conditional
// save. The engine keeps one slot per detector (a run owner and a stop
// event), the starters and stoppers that the modem, device and power events
// call, the creation and removal of the stop events with host logging, and
// the count of live detector runs.
//
// Lock rule: one engine lock, held only to take, clear and take out slots,
// never while waiting, checking the modem or writing files. Every starter and
// stopper may be called from any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>

#include "win32/types.h"

// The code of a detected scenario, as the conditional save names its package.
using ScenarioType = std::uint32_t;
inline constexpr ScenarioType kScenarioNoService = 1;
inline constexpr ScenarioType kScenarioNotConnected = 2;
inline constexpr ScenarioType kScenarioCellularMissing = 3;
inline constexpr ScenarioType kScenarioNoInternetAccess = 4;
inline constexpr ScenarioType kScenarioModemCoredump = 5;
inline constexpr ScenarioType kScenarioYellowBang = 6;
inline constexpr ScenarioType kScenarioMbimTimeout = 7;
inline constexpr ScenarioType kScenarioPingFailed = 8;
inline constexpr ScenarioType kScenarioNoSim = 9;

// The slots; the stress-test check serves both start-up checks.
enum class ScenarioSlot : int {
  kCellularMissing,
  kCoredump,
  kYellowBang,
  kDisconnect,
  kNoService,
  kNIA,
  kSimLost,
  kStressTest,
  kCount
};

// Starters: each takes its slot when its condition holds and the slot is
// idle, and starts the slot's detector; a running slot is left as it is.
void StartCellularMissingTimer();
void StartDisconnectTimer();
void StartNoServiceTimer();
void StartNIATimer();
void StartSimLostTimer();
void StartYellowBangTimer();
void StartCoredumpTimer();
void StartMBIMDetectThread();
void StartPingDetectThread();
// Starts a conditional save of `code` when AutoDetectFeature and
// isServiceLogging are both 1.
void StartConditionalSaveThread(ScenarioType code);

// Stoppers: a running slot's stop event is set and its run cleared.
void StopCellularMissingTimer();
void StopCoredumpTimer();
void StopYellowBangTimer();
void StopDisconnectTimer();
void StopNoServiceTimer();
void StopNIATimer();
void StopSimLostTimer();
void StopStressTestDetect();

// Creates the stop event of every slot that has none (host logging start).
void InitAllConditionalSaveTimer();
// Stops every slot, takes its event out, waits (bounded) until no detector
// run is live and closes the events no run holds any more (host logging
// stop). Also wakes the start-up checks.
void DeInitAllConditionalSaveTimer();
// Arms the one scenario the modem's current state calls for.
void StartConditionalScenario();

// Wakes the start-up checks that were handed no stop event: they end with
// their stop line (the service stop and DeInitAllConditionalSaveTimer).
void WakeStartupChecks();

// How long DeInitAllConditionalSaveTimer waits for live runs (60 s; tests
// shorten it).
extern std::atomic<DWORD> g_scenarioDrainBoundMs;

// A setting of seconds as the milliseconds of a wait: computed in 64 bits
// and kept below INFINITE, so a large value never wraps to a short wait.
DWORD ScenarioSecondsToMs(int seconds);

// For the tests and the log: whether a slot is taken, the live runs and the
// no-internet-access failure count.
bool ScenarioSlotRunning(ScenarioSlot slot);
bool ScenarioSlotHasEvent(ScenarioSlot slot);
int LiveScenarioRuns();
std::uint32_t NIAFailureCount();

// Fills the hook table's scenario entries with the engine's operations.
void InstallScenarioEngine();
