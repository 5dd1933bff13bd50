/*
 * Carries MBIM messages over one descriptor obtained from the host's service. Open connects, makes
 * a wake pipe and starts the reader thread, which turns bytes into transfers, transfers into
 * messages, and hands each message to the handler. Senders run on their own threads, one message
 * at a time under writeLock_. Close wakes the reader through the pipe and joins it before closing
 * the descriptors.
 */
#include "mbim_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mbn/mbim_fragments.h"
#include "mbn/mbim_stream.h"
#include "mbn/mbn_log.h"
#include "service_connection.h"

namespace mbn::detail {

namespace {

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

MbimChannel::MbimChannel(MessageHandler onMessage, ClosedHandler onClosed)
    : onMessage_(std::move(onMessage)), onClosed_(std::move(onClosed)) {}

MbimChannel::~MbimChannel() { Close(); }

bool MbimChannel::Open(const std::string& functionId, std::string* error) {
  Close();
  // The host's service owns the device; no program opens it itself.
  std::string why;
  fd_ = ConnectToService(functionId, &why);
  if (fd_ < 0) {
    if (error) *error = why;
    return false;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = Reason("pipe");
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  // The descriptors and the pipe must be in place first, as the reader polls both from its first
  // round.
  reader_ = std::thread(&MbimChannel::ReadLoop, this);
  readerId_ = reader_.get_id();
  return true;
}

void MbimChannel::Close() {
  if (reader_.joinable()) {
    const char b = 1;
    // One byte ends the reader's poll, which has no timeout; without it the join could block for
    // as long as the device stays open.
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    reader_.join();
    readerId_ = std::thread::id();
  }
  // Waits for a Send in progress, so that its descriptor is not closed, and the number reused,
  // under it.
  std::lock_guard<std::mutex> lock(writeLock_);
  for (int* fd : {&fd_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool MbimChannel::HungUp() {
  std::lock_guard<std::mutex> lock(writeLock_);
  if (fd_ < 0) return false;
  pollfd p{fd_, 0, 0};
  // A timeout of 0 only looks; these three flags are reported although no events were asked for.
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool MbimChannel::Send(const mbim::Message& message, std::uint32_t maxTransfer, std::string* error) {
  std::lock_guard<std::mutex> lock(writeLock_);
  if (fd_ < 0) {
    if (error) *error = "device not open";
    return false;
  }
  // One deadline for the whole message: three transfers share 2000 ms.
  const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  for (const auto& transfer : mbim::Encode(message, maxTransfer)) {
    std::size_t sent = 0;
    while (sent < transfer.size()) {
      const ssize_t n = ::send(fd_, transfer.data() + sent, transfer.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        if (error) *error = Reason("write");
        return false;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (error) *error = "device does not take data";
        return false;
      }
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    }
  }
  return true;
}

void MbimChannel::ReadLoop() {
  readerId_ = std::this_thread::get_id();  // before the first handler runs
  mbim::TransferReader reader;
  mbim::MessageAssembler assembler;
  std::uint8_t buf[4096];
  std::string why;
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      why = Reason("poll");
      break;
    }
    // Checked before the device's data, so bytes not yet read are dropped on Close.
    if (p[1].revents) return;  // Close: no report
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      why = n == 0 ? "device closed" : Reason("read");
      break;
    }
    // One read may hold part of a transfer or several; reader and assembler live outside the loop
    // to keep what is unfinished.
    reader.Feed(buf, static_cast<std::size_t>(n));
    std::string error;
    while (auto transfer = reader.Next(&error)) {
      auto outcome = assembler.Add(*transfer);
      if (outcome.result == mbim::MessageAssembler::Result::kError)
        Log("MBIM transfer dropped (transaction " + std::to_string(outcome.transactionId) + "): " + outcome.why);
      else if (outcome.result == mbim::MessageAssembler::Result::kMessage)
        onMessage_(std::move(outcome.message));
    }
    if (!error.empty()) Log("MBIM stream: " + error);
  }
  // Reached only by the breaks above: a failed poll, end of stream or a read error.
  onClosed_(why);
}

}  // namespace mbn::detail
