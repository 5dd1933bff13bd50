#include "service/MbimInterfaceThreads.h"

#include <condition_variable>
#include <mutex>

#include "service/ServiceHooks.h"
#include "win32/handles.h"
#include "win32/threads.h"

namespace {

// Never destroyed: a detached interface thread may still hand on its turn
// while the process exits.
std::mutex& g_turnLock = *new std::mutex;
std::condition_variable& g_turnChanged = *new std::condition_variable;
unsigned long long g_nextTicket = 0;  // handed to the next event
unsigned long long g_running = 0;     // the ticket whose turn it is

struct Turn {
  unsigned long long ticket;
  bool arrival;
};

DWORD InterfaceThread(LPVOID param) {
  const Turn turn = *static_cast<Turn*>(param);
  delete static_cast<Turn*>(param);
  {
    std::unique_lock<std::mutex> lock(g_turnLock);
    g_turnChanged.wait(lock, [&] { return g_running == turn.ticket; });
  }
  const ServiceHooks& h = Hooks();
  CallHook(turn.arrival ? h.HandleMbimArrivalThread : h.HandleMbimRemovalThread);
  {
    std::lock_guard<std::mutex> lock(g_turnLock);
    ++g_running;
  }
  g_turnChanged.notify_all();
  return 0;
}

}  // namespace

bool StartMbimInterfaceThread(bool arrival) {
  std::lock_guard<std::mutex> lock(g_turnLock);
  auto* turn = new Turn{g_nextTicket, arrival};
  HANDLE h = CreateThread(nullptr, 0, InterfaceThread, turn, 0, nullptr);
  if (!h) {
    delete turn;
    return false;
  }
  ++g_nextTicket;
  CloseHandle(h);
  return true;
}

void WaitMbimInterfaceThreads() {
  std::unique_lock<std::mutex> lock(g_turnLock);
  g_turnChanged.wait(lock, [] { return g_running == g_nextTicket; });
}
