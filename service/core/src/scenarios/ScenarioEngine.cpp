/*
 * Runs detectors on threads of their own, with one owning run per slot at a time. Start claims an
 * idle slot with a fresh id, counts the run as live and launches its thread. A stop sets the
 * slot's event, if there is one, and clears the owner, which the run notices through its waits.
 * EndRun lowers the counts, and DeInitAllConditionalSaveTimer waits for them before it closes
 * events. The live and wake locks may be taken under the engine lock, never the other way round.
 */
#include "service/ScenarioEngine.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScenarioRun.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/threads.h"

std::atomic<DWORD> g_scenarioDrainBoundMs{60000};
std::atomic<std::uint32_t> g_niaFailures{0};

namespace {

constexpr int kSlotCount = static_cast<int>(ScenarioSlot::kCount);

// A stop event and the runs that were handed it. Once taken out of its slot
// it is closed when no run holds it any more: by the removal after its wait,
// or else by the last holder as it ends.
struct StopEventRecord {
  HANDLE handle = nullptr;
  int holders = 0;
  bool lastHolderCloses = false;
};

struct Slot {
  // The id of the run that owns the slot; 0 when idle. Set only by the
  // starter under the engine lock; cleared by a stopper under the lock, or by
  // its own run without it (compare and exchange, so a run never clears a
  // later run's ownership).
  std::atomic<std::uint64_t> owner{0};
  StopEventRecord* event = nullptr;  // under g_engineLock
  int live = 0;                      // under g_liveLock
};

// Names of the slots as the stoppers give them.
const char* const kSlotNames[kSlotCount] = {"StopCellularMissingTimer", "StopCoredumpTimer", "StopYellowBangTimer",
                                            "StopDisconnectTimer",      "StopNoServiceTimer", "StopNIATimer",
                                            "StopSimLostTimer",         "StopStressTestDetect"};

std::mutex g_engineLock;
Slot g_slots[kSlotCount];
std::atomic<std::uint64_t> g_nextRunId{0};

std::mutex g_liveLock;
std::condition_variable g_liveEnded;
int g_liveRuns = 0;

std::mutex g_wakeLock;
std::condition_variable g_wake;
// A run compares this with the count stored at its start, so a ring that comes before the run
// begins to pause still ends the pause.
std::uint64_t g_wakeRings = 0;

Slot& SlotOf(ScenarioSlot s) { return g_slots[static_cast<int>(s)]; }

struct Launch {
  ScenarioRun run;
  void (*body)(const ScenarioRun&);
  StopEventRecord* record;
};

// Gives up the event before it lowers the live counts: once g_liveRuns is 0, no run touches its
// event record any more. The choice to close is made under the engine lock, where lastHolderCloses
// is also set, so only one side closes the handle.
void EndRun(const Launch& launch) {
  launch.run.Clear();
  StopEventRecord* closing = nullptr;
  if (launch.record) {
    std::lock_guard<std::mutex> lock(g_engineLock);
    if (--launch.record->holders == 0 && launch.record->lastHolderCloses) closing = launch.record;
  }
  if (closing) {
    CloseHandle(closing->handle);
    delete closing;
  }
  std::lock_guard<std::mutex> lock(g_liveLock);
  --SlotOf(launch.run.slot).live;
  if (--g_liveRuns == 0) g_liveEnded.notify_all();
}

DWORD RunDetector(LPVOID arg) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
  launch->body(launch->run);
  EndRun(*launch);
  return 0;
}

bool LoggingOn() { return g_settings.isServiceLogging == 1; }

// Takes the slot when it is idle and starts its detector.
void Start(ScenarioSlot s, void (*body)(const ScenarioRun&)) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  Slot& slot = SlotOf(s);
  if (slot.owner.load() != 0) return;
  const std::uint64_t id = ++g_nextRunId;
  slot.owner = id;
  auto* launch = new Launch{{s, id, nullptr, 0}, body, slot.event};
  if (slot.event) {
    // Only stops issued from now on count.
    ResetEvent(slot.event->handle);
    launch->run.stopEvent = slot.event->handle;
    ++slot.event->holders;
  }
  {
    std::lock_guard<std::mutex> wake(g_wakeLock);
    launch->run.wakeRing = g_wakeRings;
  }
  {
    // Counted before the thread exists, since a short run could otherwise reach EndRun and lower
    // counts that were not yet raised.
    std::lock_guard<std::mutex> live(g_liveLock);
    ++g_liveRuns;
    ++slot.live;
  }
  HANDLE thread = CreateThread(nullptr, 0, RunDetector, launch, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
    return;
  }
  // No thread will run EndRun, so the claims are undone here. The engine lock was held throughout,
  // so the record is still in its slot and must not be closed.
  slot.owner = 0;
  if (launch->record) --launch->record->holders;
  delete launch;
  std::lock_guard<std::mutex> live(g_liveLock);
  --slot.live;
  if (--g_liveRuns == 0) g_liveEnded.notify_all();
}

void Stop(ScenarioSlot s, const char* format) {
  bool signalled = false;
  bool cleared = false;
  {
    std::lock_guard<std::mutex> lock(g_engineLock);
    Slot& slot = SlotOf(s);
    if (slot.owner.load() == 0) return;
    if (slot.event) {
      SetEvent(slot.event->handle);
      signalled = true;
    }
    slot.owner = 0;
    cleared = true;
    if (s == ScenarioSlot::kNIA) g_niaFailures = 0;
  }
  if (signalled) VyxLog(format, kSlotNames[static_cast<int>(s)]);
  // A start-up check without an event pauses on the wake: it looks at its
  // slot again.
  if (cleared && !signalled) {
    // Nothing is changed under this lock, but taking it keeps the clearing of the owner above from
    // falling between a waiter's check of its condition and its sleep, where the notification
    // would be lost.
    std::lock_guard<std::mutex> wake(g_wakeLock);
    g_wake.notify_all();
  }
}

void StopNamed(ScenarioSlot s) { Stop(s, "%s SetEvent\n"); }

// The caller must hold g_liveLock. The offset 4 drops "Stop", so StopNIATimer is listed as
// NIATimer.
std::string LiveSlotNames() {
  std::string names;
  for (int i = 0; i < kSlotCount; ++i)
    if (g_slots[i].live > 0) names += (names.empty() ? "" : ", ") + std::string(kSlotNames[i] + 4);
  return names;
}

}  // namespace

bool ScenarioRun::Running() const { return SlotOf(slot).owner.load() == id; }

// A second call changes nothing, so EndRun may clear again after a detector body has. With run 5
// stopped and run 6 in the slot, run 5's exchange finds 6 and leaves it.
void ScenarioRun::Clear() const {
  std::uint64_t mine = id;
  SlotOf(slot).owner.compare_exchange_strong(mine, 0);
}

// The owner is checked on both sides of the wait, so a wait that times out after the slot was
// cleared still returns kStopped. kFailed means that the wait itself failed while the run owned
// its slot.
StopWait WaitForStop(const ScenarioRun& run, DWORD ms) {
  if (!run.Running()) return StopWait::kStopped;
  const DWORD result = WaitForSingleObject(run.stopEvent, ms);
  if (result == WAIT_OBJECT_0 || !run.Running()) return StopWait::kStopped;
  return result == WAIT_TIMEOUT ? StopWait::kTimeUp : StopWait::kFailed;
}

StopWait PauseForWake(const ScenarioRun& run, DWORD ms) {
  std::unique_lock<std::mutex> lock(g_wakeLock);
  const bool stopped = g_wake.wait_for(lock, std::chrono::milliseconds(ms),
                                       [&] { return g_wakeRings != run.wakeRing || !run.Running(); });
  return stopped || !run.Running() ? StopWait::kStopped : StopWait::kTimeUp;
}

// Multiplies in 64 bits and stays below INFINITE, which would mean a wait without end: 60 gives
// 60000, while 4294968 gives 4294968000 and is cut to 4294967294. A negative number becomes a huge
// unsigned one and is cut the same way.
DWORD ScenarioSecondsToMs(int seconds) {
  const std::uint64_t ms = static_cast<std::uint64_t>(static_cast<std::uint32_t>(seconds)) * 1000u;
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

void StartCellularMissingTimer() {
  if (LoggingOn()) Start(ScenarioSlot::kCellularMissing, CellularMissingThread);
}
void StartDisconnectTimer() {
  if (LoggingOn()) Start(ScenarioSlot::kDisconnect, DisconnectScenarioThread);
}
void StartNoServiceTimer() {
  if (LoggingOn() && !ScenarioSlotRunning(ScenarioSlot::kSimLost))
    Start(ScenarioSlot::kNoService, NoServiceScenarioThread);
}
void StartNIATimer() {
  if (LoggingOn() && g_settings.AutoDetectFeature == 1) Start(ScenarioSlot::kNIA, NIAScenarioMonitorThread);
}
void StartSimLostTimer() {
  if (LoggingOn()) Start(ScenarioSlot::kSimLost, SimLostThread);
}
void StartYellowBangTimer() {
  if (LoggingOn()) Start(ScenarioSlot::kYellowBang, YellowBangScenarioThread);
}
void StartCoredumpTimer() {
  if (LoggingOn()) Start(ScenarioSlot::kCoredump, ModemCoredumpScenarioThread);
}
void StartMBIMDetectThread() {
  if (LoggingOn()) Start(ScenarioSlot::kStressTest, MBIMDetectThread);
}
// Shares its slot with the MBIM check: whichever starts second while the first still owns the slot
// is dropped, not queued.
void StartPingDetectThread() {
  if (LoggingOn()) Start(ScenarioSlot::kStressTest, PingDetectThread);
}

void StopCellularMissingTimer() { StopNamed(ScenarioSlot::kCellularMissing); }
void StopCoredumpTimer() { StopNamed(ScenarioSlot::kCoredump); }
void StopYellowBangTimer() { Stop(ScenarioSlot::kYellowBang, "%s...\n"); }
void StopDisconnectTimer() { StopNamed(ScenarioSlot::kDisconnect); }
void StopNoServiceTimer() { StopNamed(ScenarioSlot::kNoService); }
void StopNIATimer() { StopNamed(ScenarioSlot::kNIA); }
void StopSimLostTimer() { StopNamed(ScenarioSlot::kSimLost); }
void StopStressTestDetect() { StopNamed(ScenarioSlot::kStressTest); }

// May be called again, as slots that have an event keep it. The events are auto-reset and start
// unset, so one SetEvent releases one wait. If creation fails, the slot stays without an event
// until a later call succeeds.
void InitAllConditionalSaveTimer() {
  constexpr const char* name = "InitAllConditionalSaveTimer";
  VyxLog("%s ++\n", name);
  {
    std::lock_guard<std::mutex> lock(g_engineLock);
    for (Slot& slot : g_slots) {
      if (slot.event) continue;
      HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      if (event) slot.event = new StopEventRecord{event};
    }
  }
  VyxLog("%s --\n", name);
}

// Must not be called from a detector run, whose own live count would hold up the wait until its
// bound. The engine lock is released before that wait because EndRun needs it to give up the
// event.
void DeInitAllConditionalSaveTimer() {
  constexpr const char* name = "DeInitAllConditionalSaveTimer";
  VyxLog("%s ++\n", name);
  std::vector<StopEventRecord*> takenOut;
  {
    std::lock_guard<std::mutex> lock(g_engineLock);
    for (Slot& slot : g_slots) {
      if (slot.event) {
        SetEvent(slot.event->handle);
        takenOut.push_back(slot.event);
        slot.event = nullptr;
      }
      slot.owner = 0;
    }
    g_niaFailures = 0;
  }
  WakeStartupChecks();
  {
    std::unique_lock<std::mutex> lock(g_liveLock);
    const DWORD bound = g_scenarioDrainBoundMs;
    if (!g_liveEnded.wait_for(lock, std::chrono::milliseconds(bound), [] { return g_liveRuns == 0; }))
      VyxLog("%s: detector runs still live after %u ms: %s\n", name, static_cast<unsigned>(bound),
             LiveSlotNames().c_str());
  }
  std::vector<StopEventRecord*> closing;
  {
    std::lock_guard<std::mutex> lock(g_engineLock);
    // A record still held after the time-out is left to EndRun, as closing it here would take the
    // handle from a run that may be waiting on it.
    for (StopEventRecord* record : takenOut) {
      if (record->holders == 0)
        closing.push_back(record);
      else
        record->lastHolderCloses = true;
    }
  }
  for (StopEventRecord* record : closing) {
    CloseHandle(record->handle);
    delete record;
  }
  VyxLog("%s --\n", name);
}

void WakeStartupChecks() {
  std::lock_guard<std::mutex> lock(g_wakeLock);
  ++g_wakeRings;
  g_wake.notify_all();
}

bool ScenarioSlotRunning(ScenarioSlot slot) { return SlotOf(slot).owner.load() != 0; }

bool ScenarioSlotHasEvent(ScenarioSlot slot) {
  std::lock_guard<std::mutex> lock(g_engineLock);
  return SlotOf(slot).event != nullptr;
}

// Counts runs that have not finished EndRun, so a stopped run is included although its slot may
// already be idle or owned by a later run.
int LiveScenarioRuns() {
  std::lock_guard<std::mutex> lock(g_liveLock);
  return g_liveRuns;
}

std::uint32_t NIAFailureCount() { return g_niaFailures.load(); }
