/*
 * Plays a logging port on a pty: it counts, hashes and keeps what the host writes, and sends
 * made-up trace records at a chosen rate. The event loop drives both directions, OnReadable for
 * input and the self-renewing Tick for output. At most one timer is pending, and timer_ is zero
 * when there is none. Count, hash, kept bytes and rate outlive Close, so a reopened port carries
 * on with them until Clear or Stream changes them.
 */
#include "md_logging_port.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sim {

namespace {

// The logging command frames a host may write, by number.
const std::vector<std::string>& Frames() {
  // Built once, on first use; a frame's index in this list is the number that Received reports.
  static const std::vector<std::string> frames = [] {
    const std::vector<std::vector<unsigned char>> bytes = {
        {0xAC, 0xDB, 0xCF, 0xE5, 0xAC, 0xCA, 0xEF, 0x10, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00,
         0x00, 0x00, 0xB4, 0xCA, 0xEF, 0x10, 0x17, 0x08, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5},
        {0xAC, 0xDB, 0xCF, 0xE5, 0x40, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x04, 0x00, 0x00, 0x00,
         0x00, 0x48},
        {0xAC, 0xCA, 0xEF, 0x10, 0x18, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xA4, 0xCA,
         0xEF, 0x10, 0x17, 0x08, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5, 0x16, 0x10, 0x00, 0x00,
         0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xBD, 0xDB, 0x08, 0x00},
        {0xAC, 0xCA, 0xEF, 0x10, 0x15, 0x00, 0x00, 0x00, 0x10, 0xA0, 0x00, 0x00, 0xA9,
         0x6A, 0xEF, 0x10, 0x17, 0x08, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5, 0x16, 0x0D,
         0x00, 0x00, 0x00, 0x28, 0x00, 0x28, 0x00, 0xBD, 0xDB, 0x50, 0x00},
        {0xAC, 0xCA, 0xEF, 0x10, 0x18, 0x00, 0x00, 0x00, 0x10, 0xA0, 0x00, 0x00, 0xA4, 0x6A,
         0xEF, 0x10, 0x17, 0x08, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5, 0x16, 0x10, 0x00, 0x00,
         0x00, 0x3B, 0x00, 0x3B, 0x07, 0x00, 0x00, 0x00, 0xBD, 0xDB, 0x7D, 0x00},
        {0xAC, 0xCA, 0xEF, 0x10, 0x18, 0x00, 0x00, 0x00, 0x10, 0xA0, 0x00, 0x00, 0xA4, 0x6A,
         0xEF, 0x10, 0x17, 0x08, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5, 0x16, 0x10, 0x00, 0x00,
         0x00, 0x2F, 0x00, 0x2F, 0x01, 0x00, 0x00, 0x00, 0xBD, 0xDB, 0x5F, 0x00}};
    std::vector<std::string> out;
    // Built from iterators, so the zero bytes inside a frame are kept and do not end the string.
    for (const auto& f : bytes) out.emplace_back(f.begin(), f.end());
    return out;
  }();
  return frames;
}

}  // namespace

bool MdLoggingPort::Open(std::string& error) {
  Close();
  if (!pty_.Open(error)) return false;
  loop_.Watch(pty_.master(), POLLIN, [this](short) { OnReadable(); });
  // Takes up a rate that Stream was given while the port was closed.
  if (rate_ > 0) timer_ = loop_.After(kStreamTick, [this] { Tick(); });
  return true;
}

void MdLoggingPort::Close() {
  if (timer_) loop_.Cancel(timer_);
  timer_ = 0;
  // Unwatch needs the descriptor, so it must come before the pty is closed.
  if (pty_.isOpen()) loop_.Unwatch(pty_.master());
  pty_.Close();
}

void MdLoggingPort::OnReadable() {
  char buf[65536];
  const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
  if (n <= 0) {
    // No data yet or an interrupted call is no failure; the loop calls again. End of file or any
    // other error closes the port.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    std::fprintf(stderr, "kt590-sim: MD logging port: read failed, port closed\n");
    Close();
    return;
  }
  count_ += static_cast<std::uint64_t>(n);
  hash_.Add(buf, static_cast<std::size_t>(n));
  // kept_ never grows past kKeptBytes, so this cannot wrap; once full, `room` is 0 and the append
  // adds nothing.
  const std::size_t room = kKeptBytes - kept_.size();
  kept_.append(buf, std::min(room, static_cast<std::size_t>(n)));
}

// Searches the kept bytes afresh at each call, which also finds a frame that arrived split over
// several reads.
std::string MdLoggingPort::Received() const {
  std::string text = "ok " + std::to_string(count_) + " " + hash_.Hex();
  // Every frame found, in the order they came.
  std::vector<std::pair<std::size_t, std::size_t>> found;  // position, number
  for (std::size_t n = 0; n < Frames().size(); ++n)
    for (auto at = kept_.find(Frames()[n]); at != std::string::npos; at = kept_.find(Frames()[n], at + 1))
      found.push_back({at, n});
  // Hits were gathered frame by frame; sorting the pairs puts them by position, so frame 2
  // followed by frame 0 reads " frames 2,0".
  std::sort(found.begin(), found.end());
  const char* sep = " frames ";
  for (const auto& f : found) {
    text += sep + std::to_string(f.second);
    sep = ",";
  }
  return text;
}

void MdLoggingPort::Clear() {
  count_ = 0;
  hash_.Reset();
  kept_.clear();
}

void MdLoggingPort::Stream(int bytesPerSecond) {
  rate_ = bytesPerSecond;
  // Cancelled first, so a second Stream call cannot leave two ticks running.
  if (timer_) loop_.Cancel(timer_);
  timer_ = 0;
  if (rate_ > 0 && present()) timer_ = loop_.After(kStreamTick, [this] { Tick(); });
}

// Returns whole lines only, so the result may run past `bytes` by part of a line. The sequence
// number carries on from call to call.
std::string MdLoggingPort::Records(std::size_t bytes) {
  std::string out;
  // Special lines among the records; a record never holds 0x11 or 0x13, as
  // the host sends with XON/XOFF flow control.
  while (out.size() < bytes) {
    ++sequence_;
    std::string line;
    // The four special lines come at 1 to 4, again at 65 to 68, and so on; number 5 gives "ETL
    // 00000005 PS NAS lvl=5".
    switch (sequence_ % 64) {
      case 1: line = "[@DHL2ELT]MT6890$KT590.R1.0.3"; break;
      case 2: line = "[@DHL2ELT][UE_info] DB Signature: 0123456789abcdef0123456789ABCDEF"; break;
      case 3: line = "[@DHL2ELT][UE_info] MD Timestamp: " + std::to_string(1000000 + sequence_ * 977); break;
      case 4: line = "[@DHL2ELT] ELT connect!"; break;
      default: {
        char rec[64];
        std::snprintf(rec, sizeof rec, "ETL %08llx PS NAS lvl=%llu",
                      static_cast<unsigned long long>(sequence_), static_cast<unsigned long long>(sequence_ % 7));
        line = rec;
      }
    }
    if (dumpDue_) {
      out += "[@DHL2ELT]DHL MEMORY DUMP STARTED\r\n[@DHL2ELT]DHL MEMORY DUMP FINISHED\r\n";
      // Cleared at once, so each Dump yields the pair of lines a single time, ahead of the record
      // just made.
      dumpDue_ = false;
    }
    out += line + "\r\n";
  }
  return out;
}

void MdLoggingPort::Tick() {
  // This timer has fired, so its id must not be cancelled later by Close or Stream.
  timer_ = 0;
  if (!present() || rate_ <= 0) return;
  // Ten ticks make a second. The extra 1 keeps rates below 10 from asking for nothing: 1000 asks
  // for 101 bytes, 5 for 1.
  const std::string records = Records(static_cast<std::size_t>(rate_) / 10 + 1);
  // Whatever does not fit in the pty now is dropped, never queued.
  [[maybe_unused]] const ssize_t n = ::write(pty_.master(), records.data(), records.size());
  timer_ = loop_.After(kStreamTick, [this] { Tick(); });
}

}  // namespace sim
