/*
 * Plays a small log console on a pty. OnReadable gathers input up to a carriage return and hands
 * it to Command, which prints a batch of lines or starts and stops a repeating timer. FollowTick
 * renews that timer after each line, and follow_ is zero while none is pending.
 */
#include "sap_console_port.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace sim {

namespace {

constexpr std::size_t kMaxInputLine = 256;

}  // namespace

bool SapConsolePort::Open(std::string& error) {
  Close();
  if (!pty_.Open(error)) return false;
  loop_.Watch(pty_.master(), POLLIN, [this](short) { OnReadable(); });
  return true;
}

void SapConsolePort::Close() {
  if (follow_) loop_.Cancel(follow_);
  follow_ = 0;
  if (pty_.isOpen()) loop_.Unwatch(pty_.master());
  pty_.Close();
  // A half-typed command must not run into the first one after a reopening.
  input_.clear();
}

void SapConsolePort::OnReadable() {
  char buf[1024];
  const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Close();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    // Only CR ends a command; LF is kept as an ordinary character.
    if (buf[i] == '\r') {
      Command(input_);
      // Bytes beyond kMaxInputLine are dropped until the next CR, so an overlong line matches no
      // command.
      input_.clear();
    } else if (input_.size() < kMaxInputLine) {
      input_ += buf[i];
    }
  }
}

void SapConsolePort::Command(const std::string& line) {
  if (line == "logread") {
    std::string text;
    for (int i = 0; i < storedLines_; ++i) text += Line("kernel");
    Send(text);
  } else if (line == "logread -f") {
    // A repeated "logread -f" keeps the running timer, so lines do not come twice per period.
    if (!follow_) follow_ = loop_.After(period_, [this] { FollowTick(); });
  } else if (line == "stop") {
    if (follow_) loop_.Cancel(follow_);
    follow_ = 0;
  }
}

void SapConsolePort::FollowTick() {
  follow_ = 0;
  if (!present()) return;
  Send(Line("sapd"));
  follow_ = loop_.After(period_, [this] { FollowTick(); });
}

std::string SapConsolePort::Line(const char* tag) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[128];
  // Both commands draw on the same counter, so line numbers go on rising across them and across
  // reopenings.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %s: log line %llu\n", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tag, ++lineNumber_);
  return text;
}

void SapConsolePort::Send(const std::string& text) {
  // What the host does not read is dropped at the pty.
  [[maybe_unused]] const ssize_t n = ::write(pty_.master(), text.data(), text.size());
}

}  // namespace sim
