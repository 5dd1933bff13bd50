/*
 * Connects the META engine to a pseudo-terminal. Bytes read from the master side collect in
 * reader_, each whole frame goes to the engine, and its encoded answers queue in pending_ until
 * Flush can write them. Close also resets the engine, so a reopened port starts unconnected.
 */
#include "sim/meta_port.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sim {

bool MetaPort::Open(std::string& error) {
  Close();
  if (!pty_.Open(error)) return false;
  loop_.Watch(pty_.master(), POLLIN, [this](short revents) { OnEvents(revents); });
  return true;
}

void MetaPort::Close() {
  // Done while the descriptor is still open, since the loop knows the watch by it.
  if (pty_.isOpen()) loop_.Unwatch(pty_.master());
  pty_.Close();
  reader_.Clear();
  pending_.clear();
  engine_.Reset();
}

void MetaPort::OnEvents(short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    std::uint8_t buf[65536];
    const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      std::fprintf(stderr, "kt590-sim: port META: read failed, port closed\n");
      Close();
      return;
    }
    reader_.Append(buf, static_cast<std::size_t>(n));
    // One read may hold several frames or part of one, so frames are taken until none is complete.
    while (std::optional<metacore::Frame> request = reader_.Next()) {
      if (std::optional<metacore::Frame> answer = engine_.Answer(*request)) {
        const metacore::Bytes bytes = metacore::EncodeFrame(*answer);
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
      }
    }
    if (reader_.broken()) reader_.Clear();  // garbage: start again with the next frame
  }
  Flush();
}

void MetaPort::Flush() {
  if (!present()) return;
  while (!pending_.empty()) {
    const ssize_t n = ::write(pty_.master(), pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(pending_.begin(), pending_.begin() + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    std::fprintf(stderr, "kt590-sim: port META: write failed, output discarded\n");
    pending_.clear();
  }
  // POLLOUT is asked for only while output waits; otherwise a writable port would wake the loop
  // constantly.
  loop_.SetEvents(pty_.master(), pending_.empty() ? POLLIN : POLLIN | POLLOUT);
}

}  // namespace sim
