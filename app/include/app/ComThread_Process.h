// ComThread_Process: the command engine. It owns the module's AT and GNSS
// serial ports, the five request queues, the two transport switches and six
// worker threads. Pages only queue request items; the workers send them over
// the active transport, gather the replies and hand the finished items to the
// result dispatcher.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "app/AtRequestQueue.h"
#include "app/NmeaFixReceiver.h"
#include "app/ThreadStopFlags.h"
#include "mfc/cstring.h"
#include "serial/SerialPort.h"
#include "win32/types.h"

class BetweenCommandsInput;

class ComThread_Process {
 public:
  // The workers in their start order; T(n) is index n - 1.
  enum Worker {
    kComAtWorker = 0,    // T1: the main AT queue over the AT port
    kComResultPump,      // T2: the COM result queue to the dispatcher
    kGnssPortWorker,     // T3: the GNSS-port queue and the GNSS port's own data
    kNmeaWorker,         // T4: the NMEA queue to the sentence parser
    kMbimAtWorker,       // T5: the main AT queue over MBIM
    kMbimResultPump,     // T6: the MBIM result queue to the dispatcher
    kWorkerCount
  };

  struct ThreadEntry {
    DWORD threadId = 0;
    HANDLE handle = nullptr;  // kept open until the engine goes
    HWND owner = nullptr;     // receives UM_TRANSPORT_LOST
  };

  // Transports of SetTransport.
  static constexpr int kTransportCom = 0;
  static constexpr int kTransportMbim = 1;

  // Time-outs of the COM transport.
  static constexpr DWORD kReplyTimeout = 3000;    // gathering an AT reply
  static constexpr DWORD kPromptTimeout = 5000;   // waiting for the ">" prompt
  static constexpr DWORD kGnssGatherTimeout = 1000;
  static constexpr int kGnssQuietPasses = 4;
  static constexpr DWORD kGnssQuietPass = 40;
  // While the GNSS port is open, the device table is looked at this often
  // for its row; a row gone (once seen) counts as the port lost.
  static constexpr DWORD kGnssRowCheckInterval = 1000;
  static constexpr int kMaxSendFailures = 3;      // the next one ends the connection
  // After a reply timed out the next command waits for the rest of that
  // answer until its final result line, or until the port has been quiet
  // this long, and at most kLateAnswerBound in all. A line still coming in
  // when a command is due waits this long for its end.
  static constexpr DWORD kLateAnswerGuard = 500;
  static constexpr DWORD kLateAnswerBound = 3000;
  // While no transport is active nothing takes the main AT queue: it keeps
  // at most this many requests (the newest) until a transport starts, which
  // clears it.
  static constexpr std::size_t kIdleQueueCapacity = 32;
  // Waits of the MBIM AT worker.
  static constexpr DWORD kMbimIdleWait = 300;
  static constexpr DWORD kMbimEmptyQueueWait = 50;
  static constexpr DWORD kMbimNoServicePause = 100;
  // How often an idle MBIM worker looks whether its function is still in
  // the device table.
  static constexpr DWORD kMbimPresenceCheck = 1000;

  // The engine, created on first use and kept until the process ends.
  static ComThread_Process* GetInstance();

  ComThread_Process();
  // Closes the ports and destroys the queues; the workers must have stopped.
  virtual ~ComThread_Process();
  ComThread_Process(const ComThread_Process&) = delete;
  ComThread_Process& operator=(const ComThread_Process&) = delete;

  // Starts the workers not yet started, in the order T1 to T6, each reporting
  // to `owner` and watching its word of the engine's stop flags; then both
  // transports are idle.
  void StartThreads(HWND owner);

  // The stop flags of the workers. The engine owns them and every worker
  // holds them while it runs, so they outlive any worker, also one that was
  // left running at the close.
  const std::shared_ptr<ThreadStopFlags>& StopFlags() const { return stopFlags_; }

  // Clears the main AT queue and both result queues, then makes the transport
  // (0 COM, any other value MBIM) active or idle. Returns 1.
  int SetTransport(int transport, bool active);

 private:
  // Bounds the main AT queue while neither transport is active.
  void BoundQueueWhileIdle();

 public:

  // Opens the AT port (0: the one whose friendly name holds "AT") for T1 and
  // makes COM the active transport.
  bool ConnectCom(int portNumber);

  // Starts the MBIM client and makes MBIM the active transport: 1, or 0 when
  // the module's AT device service cannot be reached.
  int ConnectMbim();
  // Makes MBIM idle and releases the MBIM client.
  void DisconnectMbim();

  // Opens `port` for the thread `*threadId` and starts its reader: 1, or -1
  // after telling the user why not.
  int OpenPort(int portNumber, const DWORD* threadId, CSerialPort& port);
  // The same without telling anyone: null when open, else why not.
  const wchar_t* TryOpenPort(int portNumber, const DWORD* threadId, CSerialPort& port);

  // Sends the command's bytes: false when the port is closed or takes no
  // more.
  bool WriteCommand(CSerialPort& port, const CStringW& command);
  // Sends the command and, with a prompt, waits up to 5000 ms for a chunk
  // holding it: 1 seen (or none asked), -1 otherwise. Called on T1.
  int WriteAndWaitPrompt(CSerialPort& port, const CStringW& command, const char* prompt);
  // Sends the file over the AT port in pieces of 1024 bytes: 1, or -1 when the
  // port is closed, the file cannot be opened, the port takes no more or the
  // worker is asked to stop.
  int SendFile(const CStringW& filePath);

  // The GNSS debug port of the PCIe module (port discovery).
  bool NeedGnssDebugPort();
  bool HasPcieGnssPort();
  bool FindGnssPort();
  bool SwitchGnssDebugPort(int on);

  // The queues.
  CAtRequestQueue& MainAtQueue() { return mainAtQueue_; }
  CAtRequestQueue& ComResultQueue() { return comResultQueue_; }
  CAtRequestQueue& MbimResultQueue() { return mbimResultQueue_; }
  CAtRequestQueue& GnssPortQueue() { return gnssPortQueue_; }
  CAtRequestQueue& NmeaQueue() { return nmeaQueue_; }

  CSerialPort& AtPort() { return atPort_; }
  CSerialPort& GnssPort() { return gnssPort_; }

  bool IsComIdle() const { return comIdle_.load(); }
  bool IsMbimIdle() const { return mbimIdle_.load(); }

  // The worker's thread id (0 before StartThreads) and handle.
  const DWORD* WorkerThreadId(Worker worker) const { return &threads_[worker].threadId; }
  HANDLE WorkerThreadHandle(Worker worker) const { return threads_[worker].handle; }

  // The GNSS information page's receiver of parsed NMEA data (null: none); it
  // must live as long as the NMEA worker runs.
  void SetNmeaFixReceiver(INmeaFixReceiver* receiver) { nmeaReceiver_.store(receiver); }
  // The satellite list page's receiver, handed every chunk while that page
  // is shown; the same lifetime rule.
  void SetSatelliteListReceiver(INmeaFixReceiver* receiver) { satelliteListReceiver_.store(receiver); }

 private:
  static DWORD WINAPI ComAtWorker(LPVOID engine);
  static DWORD WINAPI ComResultPump(LPVOID engine);
  static DWORD WINAPI GnssPortWorker(LPVOID engine);
  static DWORD WINAPI NmeaWorker(LPVOID engine);
  static DWORD WINAPI MbimAtWorker(LPVOID engine);
  static DWORD WINAPI MbimResultPump(LPVOID engine);

  void RunComAtWorker();
  void RunResultPump(Worker worker, CAtRequestQueue& queue);
  void RunGnssPortWorker();
  void RunNmeaWorker();
  void RunMbimAtWorker();

  // T1's steps.
  bool SendItem(const CAtRequestItem& item);
  void AtPortLost();
  bool DiscardStaleInput(BetweenCommandsInput& between);
  // T3's loss of the GNSS port, its watch on the port's row in the device
  // table and the port's return.
  void GnssPortLost();
  bool GnssRowStillPresent(int& seenNumber);
  bool ReopenGnssPort();
  // T4's news for the GNSS pages.
  void TellNmeaReceivers(void (INmeaFixReceiver::*news)());

  bool StopRequested(Worker worker) const;
  void ClearStopFlag(Worker worker);
  void PostToOwner(Worker worker, UINT message, WPARAM wParam);

  CSerialPort atPort_;
  CSerialPort gnssPort_;
  std::atomic<bool> mbimIdle_{true};
  std::atomic<bool> comIdle_{true};
  const std::shared_ptr<ThreadStopFlags> stopFlags_ = std::make_shared<ThreadStopFlags>();
  ThreadEntry threads_[kWorkerCount];
  CAtRequestQueue mainAtQueue_;
  CAtRequestQueue comResultQueue_;
  CAtRequestQueue mbimResultQueue_;
  CAtRequestQueue gnssPortQueue_;
  CAtRequestQueue nmeaQueue_;
  // Set when a transport becomes active, so its idle worker wakes at once.
  HANDLE comWake_ = nullptr;
  HANDLE mbimWake_ = nullptr;
  std::atomic<INmeaFixReceiver*> nmeaReceiver_{nullptr};
  std::atomic<INmeaFixReceiver*> satelliteListReceiver_{nullptr};
  // The GNSS port was lost: T3 opens it again when its row returns.
  std::atomic<bool> gnssReopen_{false};
  // For T4: the GNSS pages are to hear that the data stopped, or that the
  // port is back.
  std::atomic<bool> gnssStoppedNews_{false};
  std::atomic<bool> gnssReturnedNews_{false};
  // The COM number the GNSS port was last opened on.
  std::atomic<int> gnssPortNumber_{0};
};
