/*
 * Runs one simulated serial port on a pseudo-terminal. Bytes read from the master go through the
 * AT engine, its replies are reshaped by habits and faults, and the results wait in a timed queue.
 * Pump() writes what is due and arranges its own next call, by timer or by POLLOUT. Everything
 * runs on the event loop.
 */
#include "sim/sim_port.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sim {

SimPort::SimPort(EventLoop& loop, std::string name, const CommandTable& commands, ModuleState& module)
    : loop_(loop), name_(std::move(name)), commands_(commands), module_(module) {}

SimPort::~SimPort() { Close(); }

bool SimPort::Open(std::string& error) {
  Close();
  if (!pty_.Open(error)) return false;
  // Every opening gets a new engine, so settings that outlive a closed port are applied again from
  // habits_ and the cut fields.
  engine_ = std::make_unique<AtEngine>(commands_, module_, name_);
  engine_->KeepEcho(habits_.keepEcho());
  output_.CutIntoPieces(cutMost_, cutSeed_);
  loop_.Watch(pty_.master(), POLLIN, [this](short revents) { OnEvents(revents); });
  return true;
}

void SimPort::Close() {
  if (pumpTimer_) loop_.Cancel(pumpTimer_);
  pumpTimer_ = 0;
  // The loop must let go of the descriptor before pty_.Close() gives it up.
  if (pty_.isOpen()) loop_.Unwatch(pty_.master());
  pty_.Close();
  engine_.reset();
  output_.Clear();
  heldReply_.clear();
}

void SimPort::CutOutputIntoPieces(int mostBytes, unsigned seed) {
  cutMost_ = mostBytes;
  cutSeed_ = seed;
  output_.CutIntoPieces(mostBytes, seed);
}

void SimPort::SetKeepEcho(bool keep) {
  habits_.SetKeepEcho(keep);
  if (engine_) engine_->KeepEcho(keep);
}

void SimPort::SendUnsolicited(std::string text) {
  if (!present() || output_.pendingBytes() > kUnsolicitedBacklogLimit) return;
  output_.Push(std::move(text), PortOutput::Clock::now());
  Pump();
}

void SimPort::OnEvents(short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR)) OnReadable();
  // OnReadable() may have closed the port, hence the second look at present().
  if (present() && (revents & POLLOUT)) Pump();
}

void SimPort::OnReadable() {
  char buf[4096];
  const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The simulator holds the slave open, so this does not happen while the
    // port is up; should it, stop watching rather than spin.
    std::fprintf(stderr, "kt590-sim: port %s: read failed, port closed\n", name_.c_str());
    Close();
    return;
  }
  // Tested after the read, because unread bytes would keep POLLIN firing.
  if (faults_.silent) return;  // read and discarded
  if (module_.metaMode && name_ == "AT") return;  // in META mode the AT port does not answer

  const auto now = PortOutput::Clock::now();
  for (auto& out : engine_->Feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
    if (out.kind == AtEngine::Output::kEcho) {
      output_.Push(habits_.BeforeEcho(), now);
      output_.Push(std::move(out.text), now);
    } else if (output_.pendingBytes() <= kReplyBacklogLimit) {
      ShapedReply shaped = habits_.Shape(out.text);
      // A held reply is not queued; it goes in front of the next reply that is not held.
      if (shaped.holdForNext) {
        heldReply_ += shaped.before + shaped.reply + shaped.lateFinal;
        continue;
      }
      shaped.reply.insert(0, heldReply_);
      heldReply_.clear();
      // With delayMs 100 and lateMs 50, a reply without a late final starts at 150 ms. With one,
      // the reply starts at 100 ms and the final is due at 150 ms.
      const auto due = now + std::chrono::milliseconds(faults_.delayMs);
      if (!shaped.before.empty()) output_.Push(shaped.before, due);
      if (shaped.lateFinal.empty()) {
        output_.PushSplit(shaped.reply, faults_.chunks, due + std::chrono::milliseconds(shaped.lateMs), kChunkGap);
      } else {
        output_.PushSplit(shaped.reply, faults_.chunks, due, kChunkGap);
        output_.Push(shaped.lateFinal, due + std::chrono::milliseconds(shaped.lateMs));
      }
    }
  }
  for (std::string& command : engine_->TakeReceivedCommands()) {
    commandLog_.push_back(std::move(command));
    if (commandLog_.size() > kCommandLogLength) commandLog_.pop_front();
  }
  Pump();
}

void SimPort::Pump() {
  if (!present()) return;
  const auto now = PortOutput::Clock::now();
  if (!output_.WriteDue(pty_.master(), now)) {
    std::fprintf(stderr, "kt590-sim: port %s: write failed, output discarded\n", name_.c_str());
    output_.Clear();
  }
  short events = POLLIN;
  // Each call decides the wake-up afresh, so at most one timer is pending, and 0 means none.
  if (pumpTimer_) loop_.Cancel(pumpTimer_);
  pumpTimer_ = 0;
  if (!output_.empty()) {
    if (output_.nextDue() <= now) {
      events |= POLLOUT;  // due but the tty buffer is full
    } else {
      pumpTimer_ = loop_.At(output_.nextDue(), [this] {
        // The timer has fired, so its id is forgotten before Pump() could cancel it.
        pumpTimer_ = 0;
        Pump();
      });
    }
  }
  loop_.SetEvents(pty_.master(), events);
}

}  // namespace sim
