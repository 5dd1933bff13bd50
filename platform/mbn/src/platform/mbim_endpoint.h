// One Mobile Broadband function reached over its MBIM device: the OPEN
// handshake, commands matched to their completions by transaction id, the
// state the function reported, and the command sessions opened on it.
//
// Completions of submitted commands and indications run on the thread that
// reads the device, in the order the function sent them, as soon as they are
// read: handing each to another thread would cost a thread wake-up per
// command. What the endpoint raises itself (commands failed because the
// device went or because they were given up) runs on its event thread. A
// completion whose transaction id is not pending (late, duplicated or never
// asked for), or whose service or CID does not match the command, is logged
// and dropped. When the device goes away every pending command completes
// with E_MBN_NOT_CONNECTED and the endpoint must be opened again (a new
// OPEN, sessions closed).
//
// A handler cannot wait for its own reader: called from one, EnsureOpen
// reports whether the endpoint is open without opening it again, and Close
// is finished on the event thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "endpoint_state.h"
#include "mbim_channel.h"
#include "mbn/mbim_message.h"
#include "task_thread.h"
#include "win32/types.h"

namespace mbn::detail {

class MbimEndpoint : public std::enable_shared_from_this<MbimEndpoint> {
 public:
  static constexpr std::chrono::milliseconds kOpenTimeout{3000};
  static constexpr std::chrono::milliseconds kStateQueryTimeout{2000};
  // Commands waiting for their completion beyond this are failed, oldest
  // first, so a function that never answers cannot grow the table.
  static constexpr std::size_t kMaxPending = 1024;

  struct Identity {
    std::wstring interfaceId;
    std::string node;
    std::wstring manufacturer;
  };
  using Completion = std::function<void(HRESULT status, mbim::Bytes info)>;
  // Runs on the reader for each indication, after the state took it;
  // `subscriberChanged` when a subscriber ready status named another
  // subscriber or SIM than the one known before.
  using IndicationHandler =
      std::function<void(const Identity& identity, const mbim::Message& indication, bool subscriberChanged)>;

  MbimEndpoint(Identity identity, IndicationHandler onIndication);
  ~MbimEndpoint();
  MbimEndpoint(const MbimEndpoint&) = delete;
  MbimEndpoint& operator=(const MbimEndpoint&) = delete;

  const Identity& identity() const { return identity_; }

  // Opens the device and the function when not open (again after a loss)
  // and reads the basic-connect state. S_OK, or why it cannot be reached.
  HRESULT EnsureOpen();
  bool lost() const;
  // Whether the device this endpoint opened has gone (hung up): the function
  // restarted or went away, and the endpoint is of no further use.
  bool DeviceGone();

  // Sends one command; `done` runs later on the reader or the event thread,
  // exactly once.
  // A command that cannot be sent gives its failure and `done` never runs.
  HRESULT Submit(const mbim::Uuid& service, std::uint32_t cid, mbim::CommandType type, mbim::Bytes info,
                 Completion done);

  EndpointState Snapshot() const;
  bool SessionOpen(const mbim::Uuid& service) const;
  void SetSession(const mbim::Uuid& service, bool open);

  // Runs a task on the event thread.
  bool Post(std::function<void()> task);

  // Ends the function (CLOSE when it is open), the reader and the event thread.
  void Close();

 private:
  struct SyncWait {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    HRESULT status = 0;
    mbim::Message message;
  };
  struct Pending {
    mbim::Uuid service;
    std::uint32_t cid = 0;
    Completion done;                  // submitted commands
    std::shared_ptr<SyncWait> wait;   // the endpoint's own requests
  };

  void OnMessage(mbim::Message m);
  void OnClosed(const std::string& why);
  // Logs the loss of the device once for each time it was opened.
  void ReportLoss(const std::string& why);
  // Hands a command its outcome: at once when `here` (on the reader), else
  // through the event thread.
  void Finish(Pending p, HRESULT status, mbim::Message m, bool here = false);
  std::uint32_t NextTransactionId();
  HRESULT SendLocked(const mbim::Message& m);
  HRESULT Transact(const mbim::Message& request, std::chrono::milliseconds timeout, mbim::Message* answer);
  void QueryState();

  const Identity identity_;
  const IndicationHandler onIndication_;
  std::unique_ptr<TaskThread> events_;
  MbimChannel channel_;

  std::mutex openLock_;  // held while opening or closing
  mutable std::mutex lock_;
  bool open_ = false;
  bool lost_ = true;
  bool closed_ = false;
  bool lossReported_ = false;
  std::uint32_t nextTid_ = 1;
  std::map<std::uint32_t, Pending> pending_;
  EndpointState state_;
  std::set<mbim::Uuid> sessions_;
};

}  // namespace mbn::detail
