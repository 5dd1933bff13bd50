/*
 * Carries MBIM traffic between a pty and the MBIM function. Bytes read from the master pass
 * through reader_, which cuts transfers, and assembler_, which joins fragments, to
 * function_.Receive; its outputs go to Send at once or from a timer. Send queues the encoded
 * transfers in out_, and Flush writes as many as the pty takes. Nothing is sent until Open has
 * succeeded, and Close discards queued and delayed output.
 */
#include "mbim_device.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace sim {

MbimDevice::MbimDevice(EventLoop& loop, AtResponder& at, const ModuleState& module)
    : loop_(loop), function_(at, module, state_) {}

MbimDevice::~MbimDevice() { Close(); }

bool MbimDevice::Open(std::string& error) {
  Close();
  if (!pty_.Open(error)) return false;
  loop_.Watch(pty_.master(), POLLIN, [this](short revents) { OnEvents(revents); });
  return true;
}

void MbimDevice::Close() {
  // The timers capture this, so they are cancelled before the device can go away; the watch is
  // removed while the descriptor is still open.
  for (auto id : delayed_) loop_.Cancel(id);
  delayed_.clear();
  if (pty_.isOpen()) loop_.Unwatch(pty_.master());
  pty_.Close();
  out_.clear();
  outSent_ = 0;
  reader_.Clear();
  assembler_.Clear();
  function_.Reset();
}

bool MbimDevice::Indicate(std::uint32_t cid) {
  if (!present()) return false;
  auto m = function_.Indication(cid);
  if (!m) return false;
  Send(*m);
  return true;
}

bool MbimDevice::Notify(const mbim::Uuid& service, std::uint32_t cid, mbim::Bytes info) {
  if (!present() || !function_.opened()) return false;
  Send(mbim::Message::Indicate(service, cid, std::move(info)));
  return true;
}

void MbimDevice::OnEvents(short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR)) OnReadable();
  // OnReadable may just have closed the pty, so presence is asked again before writing.
  if (present() && (revents & POLLOUT)) Flush();
}

void MbimDevice::OnReadable() {
  std::uint8_t buf[4096];
  const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    std::fprintf(stderr, "kt590-sim: MBIM: read failed, device closed\n");
    Close();
    return;
  }
  reader_.Feed(buf, static_cast<std::size_t>(n));
  std::string error;
  while (auto transfer = reader_.Next(&error)) {
    auto outcome = assembler_.Add(*transfer);
    if (outcome.result == mbim::MessageAssembler::Result::kError) {
      std::fprintf(stderr, "kt590-sim: MBIM: %s\n", outcome.why.c_str());
      Send(mbim::Message::FunctionError(outcome.transactionId, outcome.error));
      continue;
    }
    if (outcome.result != mbim::MessageAssembler::Result::kMessage) continue;
    for (auto& out : function_.Receive(outcome.message)) {
      if (out.delay.count() <= 0) {
        Send(out.message);
        continue;
      }
      // The timer id is known only once After returns, yet the callback needs it to leave
      // delayed_, so both share a cell that is filled afterwards.
      auto id = std::make_shared<EventLoop::TimerId>(0);
      *id = loop_.After(out.delay, [this, id, m = std::move(out.message)] {
        delayed_.erase(*id);
        Send(m);
      });
      delayed_.insert(*id);
    }
  }
  if (!error.empty()) std::fprintf(stderr, "kt590-sim: MBIM: %s\n", error.c_str());
}

void MbimDevice::Send(const mbim::Message& message) {
  if (!present()) return;
  for (auto& transfer : mbim::Encode(message, function_.maxTransfer())) {
    // A full queue keeps its older transfers and loses the new one.
    if (out_.size() >= kBacklogLimit) {
      std::fprintf(stderr, "kt590-sim: MBIM: host does not read, transfer discarded\n");
      continue;
    }
    out_.push_back(std::move(transfer));
  }
  Flush();
}

void MbimDevice::Flush() {
  while (!out_.empty()) {
    const auto& front = out_.front();
    const ssize_t n = ::write(pty_.master(), front.data() + outSent_, front.size() - outSent_);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) break;
      std::fprintf(stderr, "kt590-sim: MBIM: write failed, output discarded\n");
      out_.clear();
      outSent_ = 0;
      break;
    }
    outSent_ += static_cast<std::size_t>(n);
    // A short write leaves the transfer in front: with 1000 of 4096 bytes taken, outSent_ is 1000
    // and the next write offers the other 3096.
    if (outSent_ < front.size()) break;
    out_.pop_front();
    outSent_ = 0;
  }
  // POLLOUT is asked for only while output waits, since an idle pty is nearly always writable and
  // would keep waking the loop.
  loop_.SetEvents(pty_.master(), out_.empty() ? POLLIN : POLLIN | POLLOUT);
}

}  // namespace sim
