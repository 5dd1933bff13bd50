// The module in download mode: its normal rows are gone and the flash port
// answers on a pty of its own. The module takes images in the flash port's
// frames, checking each one's header and CRC as its data streams (an image
// is never held whole), and after a reboot order comes back in normal mode
// with the verified FW image's firmware text and the verified CustPack's
// carrier as factory-default carrier and its customer-data version. Without
// a frame for the wait it was given, it boots normally with what it had;
// so does a module whose flash port dropped, once that wait runs out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flash/FlashFrames.h"
#include "flash/FlashImage.h"
#include "sim/device_table_writer.h"
#include "sim/event_loop.h"
#include "sim/module_state.h"
#include "sim/pty_pair.h"

namespace sim {

class DownloadMode {
 public:
  static constexpr std::chrono::seconds kDefaultWait{60};
  // The largest image the module's storage takes.
  static constexpr std::uint64_t kStorageBytes = 512ull << 20;

  enum class FailKind { kNone, kDrop, kNak, kMute };

  struct Hooks {
    std::function<std::string()> takeDown;  // every normal row leaves
    std::function<void()> powerUp;          // the module boots normally
    std::function<void(const std::string&)> print;
  };

  DownloadMode(EventLoop& loop, ModuleState& state, DeviceTableWriter& table, Hooks hooks);
  ~DownloadMode();

  // Takes the module into download mode with the wait for a tool (0: the
  // default). Empty on success, else why not.
  std::string Enter(std::chrono::seconds wait);
  // Boots the module normally from download mode, applying nothing.
  std::string Leave();
  // In download mode, with or without the flash port (a dropped port leaves
  // the module there until its wait runs out).
  bool active() const { return inMode_; }

  void SetRate(int kibPerSecond) { rateKiB_ = kibPerSecond; }
  void SetFail(std::uint64_t afterBytes, FailKind kind) {
    failAfter_ = afterBytes;
    fail_ = kind;
  }
  void SetStay(bool stay) { stay_ = stay; }
  // One line per image received, oldest first.
  const std::vector<std::string>& log() const { return log_; }

 private:
  struct Image {
    flash::ImageKind kind = flash::ImageKind::kFirmware;
    bool headerOk = false;
    flash::ImageHeader header;
    std::uint64_t size = 0;      // announced by the start
    std::uint64_t received = 0;  // bytes held
    std::uint32_t crc = 0;       // of the bytes held
  };

  void OnReadable();
  void Handle(const flash::Frame& frame);
  void Send(flash::FrameType type, const std::vector<std::uint8_t>& fields = {});
  void Refuse(flash::RefusalReason reason);
  void ArmWait();
  void Close();
  // The flash port leaves the bus: its pty and row go, the mode stays.
  void ClosePort();
  void EndImage();
  void RebootOrdered();

  EventLoop& loop_;
  ModuleState& state_;
  DeviceTableWriter& table_;
  Hooks hooks_;
  PtyPair pty_;
  flash::FrameReader reader_;
  std::chrono::seconds wait_{kDefaultWait};
  EventLoop::TimerId waitTimer_ = 0;
  std::optional<Image> image_;
  std::optional<std::string> newFirmware_;
  std::optional<flash::ImageHeader> newCustPack_;
  std::uint64_t sessionBytes_ = 0;
  int rateKiB_ = 0;
  std::chrono::steady_clock::time_point rateBusyUntil_{};  // when the slowed port has taken what it holds
  std::uint64_t failAfter_ = 0;
  FailKind fail_ = FailKind::kNone;
  bool muted_ = false;
  bool stay_ = false;
  bool inMode_ = false;
  std::vector<std::string> log_;
};

}  // namespace sim
