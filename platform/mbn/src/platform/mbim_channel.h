// One Mobile Broadband function, reached through the host's Mobile Broadband
// service (which owns its MBIM device): read by a thread of its own that cuts
// the stream into transfers and puts fragments together, written one
// transfer per send. A write that the service does not take within
// kWriteTimeout fails; a hang-up or read error ends the reader and is
// reported once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "mbn/mbim_message.h"

namespace mbn::detail {

class MbimChannel {
 public:
  static constexpr std::chrono::milliseconds kWriteTimeout{2000};

  using MessageHandler = std::function<void(mbim::Message message)>;
  using ClosedHandler = std::function<void(const std::string& why)>;

  MbimChannel(MessageHandler onMessage, ClosedHandler onClosed);
  ~MbimChannel();
  MbimChannel(const MbimChannel&) = delete;
  MbimChannel& operator=(const MbimChannel&) = delete;

  // Reaches the function (its interface id, UTF-8) through the service and
  // starts the reader; false with why in error when the service cannot be
  // reached or refuses.
  bool Open(const std::string& functionId, std::string* error);
  bool Send(const mbim::Message& message, std::uint32_t maxTransfer, std::string* error);
  // Stops the reader and closes the device. Not to be called from a handler.
  void Close();
  // Whether the open device has hung up or failed (the function behind it
  // closed), seen at once rather than when the reader gets to it.
  bool HungUp();
  // Whether the calling thread is the reader, that is, runs in a handler.
  bool OnReaderThread() const { return std::this_thread::get_id() == readerId_.load(); }

 private:
  void ReadLoop();

  MessageHandler onMessage_;
  ClosedHandler onClosed_;
  std::mutex writeLock_;
  int fd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::thread reader_;
  std::atomic<std::thread::id> readerId_{};
};

}  // namespace mbn::detail
