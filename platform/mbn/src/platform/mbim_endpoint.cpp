/*
 * Runs the command traffic of one MBIM function. Each request gets a transaction id and an entry
 * in pending_ before it is sent; OnMessage, on the reader thread, takes the entry out again and
 * gives it to Finish, which wakes a waiting thread or calls the submitter's completion. Whoever
 * removes an entry under lock_ owns its outcome, so no completion runs twice. openLock_ serializes
 * opening and closing and is taken before lock_. Handlers and completions run without lock_ held.
 */
#include "mbim_endpoint.h"

#include <vector>

#include "mbn/mbim_status.h"
#include "mbn/mbn_interfaces.h"
#include "mbn/mbn_log.h"
#include "win32/text.h"

namespace mbn::detail {

namespace {

std::string Describe(std::uint32_t tid, const mbim::Message& m) {
  return "transaction " + std::to_string(tid) + " (" + mbim::MessageTypeName(m.type) + " " +
         mbim::FormatUuid(m.service) + " CID " + std::to_string(m.cid) + ")";
}

}  // namespace

// The channel's handlers hold a bare pointer to this object; no reader runs before EnsureOpen
// opens the channel, when all members are built.
MbimEndpoint::MbimEndpoint(Identity identity, IndicationHandler onIndication)
    : identity_(std::move(identity)),
      onIndication_(std::move(onIndication)),
      events_(std::make_unique<TaskThread>()),
      channel_([this](mbim::Message m) { OnMessage(std::move(m)); }, [this](const std::string& why) { OnClosed(why); }) {}

MbimEndpoint::~MbimEndpoint() { Close(); }

bool MbimEndpoint::lost() const {
  std::lock_guard<std::mutex> lock(lock_);
  return lost_ || !open_;
}

bool MbimEndpoint::DeviceGone() { return channel_.HungUp(); }

// Call with lock_ held. Zero is skipped on wrap: after 4294967295 the next id is 1.
std::uint32_t MbimEndpoint::NextTransactionId() {
  const std::uint32_t tid = nextTid_++;
  if (nextTid_ == 0) nextTid_ = 1;
  return tid;
}

// A second caller waits on openLock_ and then finds the endpoint open. lock_ is held only for
// short flag changes, since the reader needs it to deliver the OPEN answer this thread waits for.
HRESULT MbimEndpoint::EnsureOpen() {
  if (channel_.OnReaderThread()) {
    // A handler: opening again would wait for this very thread.
    std::lock_guard<std::mutex> lock(lock_);
    return !closed_ && open_ && !lost_ ? S_OK : E_MBN_NOT_CONNECTED;
  }
  std::lock_guard<std::mutex> opening(openLock_);
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_) return E_MBN_NOT_CONNECTED;
    if (open_ && !lost_) return S_OK;
  }
  channel_.Close();  // the reader of a lost device has ended already
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Forgets what the earlier opening learned and lets a new loss be logged. lost_ must be false
    // before the reader starts, because the check after the handshake takes true as a loss during
    // it.
    open_ = false;
    lost_ = false;
    lossReported_ = false;
    state_ = {};
    sessions_.clear();
  }
  std::string error;
  if (!channel_.Open(win32::WideToUtf8(identity_.interfaceId), &error)) {
    Log("MBIM device " + identity_.node + ": " + error);
    std::lock_guard<std::mutex> lock(lock_);
    lost_ = true;
    return E_MBN_NOT_CONNECTED;
  }
  std::uint32_t tid;
  {
    std::lock_guard<std::mutex> lock(lock_);
    tid = NextTransactionId();
  }
  mbim::Message answer;
  // Goes through Transact because Submit refuses commands while open_ is false.
  HRESULT hr = Transact(mbim::Message::Open(tid, mbim::kMaxControlTransfer), kOpenTimeout, &answer);
  // OnMessage finishes any OPEN_DONE with S_OK; the function's own verdict is in the answer's
  // status.
  if (SUCCEEDED(hr) && answer.type == mbim::kOpenDone) hr = mbim::HResultFromStatus(answer.status);
  if (FAILED(hr)) {
    Log("MBIM device " + identity_.node + ": OPEN failed");
    channel_.Close();
    std::lock_guard<std::mutex> lock(lock_);
    lost_ = true;
    return hr;
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The reader may have seen a hang-up since the answer came; setting open_ regardless would
    // claim a dead device.
    if (lost_) return E_MBN_NOT_CONNECTED;
    open_ = true;
  }
  // A query that fails or times out leaves a gap in the state but does not undo the open.
  QueryState();
  return S_OK;
}

// Registers a SyncWait for each query, sends them all, then collects the answers in sending order.
// Eight silent queries cost 2 seconds of waiting together, not 16.
void MbimEndpoint::QueryState() {
  static const std::uint32_t kCids[] = {mbim::kCidDeviceCaps,    mbim::kCidSubscriberReadyStatus,
                                        mbim::kCidRadioState,    mbim::kCidRegisterState,
                                        mbim::kCidPacketService, mbim::kCidSignalState,
                                        mbim::kCidConnect,       mbim::kCidDeviceServices};
  // All queries go out at once and share one deadline.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<SyncWait>>> waits;
  for (std::uint32_t cid : kCids) {
    auto wait = std::make_shared<SyncWait>();
    mbim::Bytes info;
    if (cid == mbim::kCidConnect) info.assign(4, 0);  // session 0
    mbim::Message m;
    {
      std::lock_guard<std::mutex> lock(lock_);
      m = mbim::Message::Command(NextTransactionId(), mbim::kBasicConnect, cid, mbim::kQuery, std::move(info));
      // Entered before sending: the answer may reach the reader before the send returns and would
      // be dropped as unexpected.
      pending_[m.transactionId] = {mbim::kBasicConnect, cid, {}, wait};
    }
    if (FAILED(SendLocked(m))) {
      std::lock_guard<std::mutex> lock(lock_);
      pending_.erase(m.transactionId);
      continue;
    }
    waits.emplace_back(m.transactionId, wait);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStateQueryTimeout;
  for (auto& [tid, wait] : waits) {
    std::unique_lock<std::mutex> wl(wait->lock);
    // The predicate accepts an answer that came before this wait began, even when the shared
    // deadline has already passed.
    const bool done = wait->cv.wait_until(wl, deadline, [&w = wait] { return w->done; });
    if (!done) {
      // lock_ is taken inside wait->lock here. Finish must therefore not be called with lock_
      // held, or the opposite order could deadlock.
      std::lock_guard<std::mutex> lock(lock_);
      pending_.erase(tid);
      continue;
    }
    if (wait->status == S_OK) {
      std::lock_guard<std::mutex> lock(lock_);
      state_.Take(wait->message.cid, wait->message.info);
    }
  }
}

// Call without lock_: a send may wait up to 2 seconds for a slow device, and the reader needs
// lock_ meanwhile.
HRESULT MbimEndpoint::SendLocked(const mbim::Message& m) {
  std::string error;
  if (channel_.Send(m, mbim::kMaxControlTransfer, &error)) return S_OK;
  Log("MBIM device " + identity_.node + ": " + error);
  return E_MBN_NOT_CONNECTED;
}

// Blocks until the reader finishes the request or the time runs out. On the reader thread itself
// the wait could only time out, as nobody else delivers the answer.
HRESULT MbimEndpoint::Transact(const mbim::Message& request, std::chrono::milliseconds timeout, mbim::Message* answer) {
  // Shared with the pending entry: if the reader takes the entry just as the time runs out, Finish
  // still writes into live memory.
  auto wait = std::make_shared<SyncWait>();
  {
    std::lock_guard<std::mutex> lock(lock_);
    pending_[request.transactionId] = {request.service, request.cid, {}, wait};
  }
  if (HRESULT hr = SendLocked(request); FAILED(hr)) {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.erase(request.transactionId);
    return hr;
  }
  std::unique_lock<std::mutex> wl(wait->lock);
  if (!wait->cv.wait_for(wl, timeout, [&] { return wait->done; })) {
    wl.unlock();
    std::lock_guard<std::mutex> lock(lock_);
    pending_.erase(request.transactionId);
    return E_MBN_DEVICE_TIMEOUT;
  }
  if (answer) *answer = wait->message;
  return wait->status;
}

HRESULT MbimEndpoint::Submit(const mbim::Uuid& service, std::uint32_t cid, mbim::CommandType type, mbim::Bytes info,
                             Completion done) {
  mbim::Message m;
  std::vector<Pending> evicted;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_ || !open_ || lost_) return E_MBN_NOT_CONNECTED;
    // The lowest id goes first, which is the oldest command until ids wrap. At 1024 entries one is
    // evicted, leaving room for the new one.
    while (pending_.size() >= kMaxPending) {
      Log("MBIM device " + identity_.node + ": transaction " + std::to_string(pending_.begin()->first) +
          " never completed, given up");
      evicted.push_back(std::move(pending_.begin()->second));
      pending_.erase(pending_.begin());
    }
    m = mbim::Message::Command(NextTransactionId(), service, cid, type, std::move(info));
    pending_[m.transactionId] = {service, cid, std::move(done), nullptr};
  }
  // Done after lock_ is released and, for submitted commands, on the event thread, so no other
  // command's completion runs inside this call.
  for (auto& p : evicted) Finish(std::move(p), E_MBN_DEVICE_TIMEOUT, {});
  if (HRESULT hr = SendLocked(m); FAILED(hr)) {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.erase(m.transactionId);  // if the device went meanwhile, OnClosed has finished it
    return hr;
  }
  return S_OK;
}

// Takes an entry already removed from pending_. Call it without lock_, since a completion run here
// may submit the next command and need that lock.
void MbimEndpoint::Finish(Pending p, HRESULT status, mbim::Message m, bool here) {
  if (p.wait) {
    std::lock_guard<std::mutex> wl(p.wait->lock);
    p.wait->done = true;
    p.wait->status = status;
    p.wait->message = std::move(m);
    p.wait->cv.notify_all();
    return;
  }
  // A command submitted with an empty completion has nobody to tell.
  if (!p.done) return;
  if (here) {
    p.done(status, std::move(m.info));
    return;
  }
  events_->Post([done = std::move(p.done), status, info = std::move(m.info)]() mutable { done(status, std::move(info)); });
}

void MbimEndpoint::OnMessage(mbim::Message m) {
  const std::uint32_t tid = m.transactionId;
  switch (m.type) {
    case mbim::kOpenDone:
    case mbim::kCloseDone:
    case mbim::kCommandDone:
    case mbim::kFunctionErrorMsg: {
      Pending p;
      {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = pending_.find(tid);
        // A command completion must also name the pending service and CID; the other types are
        // matched by transaction id alone.
        const bool expected =
            it != pending_.end() &&
            (m.type != mbim::kCommandDone || (it->second.service == m.service && it->second.cid == m.cid));
        if (!expected) {
          Log("late or unexpected completion dropped: " + Describe(tid, m));
          return;
        }
        p = std::move(it->second);
        pending_.erase(it);
        // The function considers itself closed, so the next EnsureOpen does the whole handshake
        // again.
        if (m.type == mbim::kFunctionErrorMsg && m.errorStatus == mbim::kErrorNotOpened) lost_ = true;
      }
      HRESULT status = S_OK;
      if (m.type == mbim::kFunctionErrorMsg) {
        Log("MBIM function error " + std::to_string(m.errorStatus) + " for transaction " + std::to_string(tid));
        status = E_FAIL;
      } else if (m.type == mbim::kCommandDone) {
        status = mbim::HResultFromStatus(m.status);
      }
      Finish(std::move(p), status, std::move(m), /*here=*/true);
      return;
    }
    case mbim::kIndicateStatusMsg: {
      bool subscriberChanged = false;
      if (m.service == mbim::kBasicConnect) {
        std::lock_guard<std::mutex> lock(lock_);
        // Copied before Take overwrites it, as the change is found by comparing old and new.
        const auto before = m.cid == mbim::kCidSubscriberReadyStatus ? state_.ready : std::nullopt;
        if (!state_.Take(m.cid, m.info))
          Log("indication not understood: " + Describe(tid, m));
        else if (m.cid == mbim::kCidSubscriberReadyStatus)
          subscriberChanged = SubscriberChanged(before, state_.ready);
      }
      // Called for other services too, and for indications the state could not take. lock_ is free
      // by now, so the handler may call Snapshot.
      if (onIndication_) onIndication_(identity_, m, subscriberChanged);
      return;
    }
    default:
      Log(std::string("unexpected ") + mbim::MessageTypeName(m.type) + " from the function dropped");
  }
}

// OnClosed and Close can both notice the same loss; the flag lets the first of them log it.
void MbimEndpoint::ReportLoss(const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (lossReported_) return;
    lossReported_ = true;
  }
  Log("MBIM device " + identity_.node + " lost: " + why);
}

// The reader's last act. Setting lost_ and emptying pending_ in one locked step means a command is
// either failed here or refused by Submit.
void MbimEndpoint::OnClosed(const std::string& why) {
  ReportLoss(why);
  std::map<std::uint32_t, Pending> failed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    lost_ = true;
    open_ = false;
    sessions_.clear();
    failed.swap(pending_);
  }
  for (auto& [tid, p] : failed) Finish(std::move(p), E_MBN_NOT_CONNECTED, {});
}

EndpointState MbimEndpoint::Snapshot() const {
  std::lock_guard<std::mutex> lock(lock_);
  return state_;
}

bool MbimEndpoint::SessionOpen(const mbim::Uuid& service) const {
  std::lock_guard<std::mutex> lock(lock_);
  return open_ && !lost_ && sessions_.count(service) > 0;
}

void MbimEndpoint::SetSession(const mbim::Uuid& service, bool open) {
  std::lock_guard<std::mutex> lock(lock_);
  if (open)
    sessions_.insert(service);
  else
    sessions_.erase(service);
}

bool MbimEndpoint::Post(std::function<void()> task) { return events_->Post(std::move(task)); }

void MbimEndpoint::Close() {
  if (channel_.OnReaderThread()) {
    // A handler closing its own endpoint: no more commands now, the rest
    // (which waits for the reader to end) on the event thread. The task
    // keeps the endpoint alive until then.
    {
      std::lock_guard<std::mutex> lock(lock_);
      closed_ = true;
    }
    if (auto self = weak_from_this().lock()) {
      events_->Post([self] { self->Close(); });
      return;
    }
  }
  // From here the order matters: CLOSE while the reader can still take its answer, then the
  // reader's end, then the commands left over, then the event thread.
  std::lock_guard<std::mutex> opening(openLock_);
  // A device that hung up is reported here when the reader has not got to
  // it yet: closing stops the reader without a report of its own.
  if (channel_.HungUp()) ReportLoss("device closed");
  bool wasOpen;
  std::uint32_t tid = 0;
  {
    std::lock_guard<std::mutex> lock(lock_);
    wasOpen = open_ && !lost_;
    if (wasOpen) tid = NextTransactionId();
  }
  // The result is ignored, since the channel is closed whether or not the function answers within
  // a second.
  if (wasOpen) Transact(mbim::Message::Close(tid), std::chrono::milliseconds(1000), nullptr);
  channel_.Close();
  std::map<std::uint32_t, Pending> failed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    open_ = false;
    lost_ = true;
    // Unlike lost_, this is final: EnsureOpen refuses from now on.
    closed_ = true;
    sessions_.clear();
    failed.swap(pending_);
  }
  for (auto& [t, p] : failed) Finish(std::move(p), E_MBN_NOT_CONNECTED, {});
  // Last, because the loop above posts completions to this thread.
  events_->Stop(/*drain=*/true);
}

}  // namespace mbn::detail
