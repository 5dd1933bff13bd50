/*
 * Simulates the module's flashing mode on a pseudo-terminal. Enter takes the module down, opens
 * the port and adds its device row; bytes from the port go through FrameReader to Handle, which
 * collects one image at a time. EndImage judges an image, and RebootOrdered puts the accepted ones
 * into the module state. A timer restarted by each frame ends the mode when the tool stays silent.
 * Port and mode are closed separately, since the port can go while the mode lasts.
 */
#include "sim/download_mode.h"

#include <unistd.h>

#include <cerrno>

#include "flash/Crc32.h"
#include "sim/flash_port_row.h"
#include "sim/row_names.h"

namespace sim {

DownloadMode::DownloadMode(EventLoop& loop, ModuleState& state, DeviceTableWriter& table, Hooks hooks)
    : loop_(loop), state_(state), table_(table), hooks_(std::move(hooks)) {}

DownloadMode::~DownloadMode() { Close(); }

std::string DownloadMode::Enter(std::chrono::seconds wait) {
  if (active()) return "the module is in download mode";
  // An empty text means the module is down. From here a failure to open the port must power it up
  // again, or it would stay off.
  if (std::string why = hooks_.takeDown(); !why.empty()) return why;
  std::string error;
  if (!pty_.Open(error)) {
    hooks_.powerUp();
    return "flash port: " + error;
  }
  wait_ = wait.count() > 0 ? wait : kDefaultWait;
  // Nothing from an earlier session may carry over: a half-read frame, accepted images or the byte
  // count would spoil this one.
  reader_ = flash::FrameReader();
  image_.reset();
  newFirmware_.reset();
  newCustPack_.reset();
  sessionBytes_ = 0;
  muted_ = false;
  inMode_ = true;
  loop_.Watch(pty_.master(), POLLIN, [this](short) { OnReadable(); });
  table_.Put(kFlashRow, MakeFlashPortRow(pty_.slavePath()));
  hooks_.print("port KT590 Flash Port COM" + std::to_string(kFlashPortCom) + " " + pty_.slavePath());
  ArmWait();
  return {};
}

std::string DownloadMode::Leave() {
  if (!active()) return "the module is not in download mode";
  Close();
  hooks_.powerUp();
  return {};
}

void DownloadMode::Close() {
  if (waitTimer_) loop_.Cancel(waitTimer_);
  waitTimer_ = 0;
  ClosePort();
  inMode_ = false;
}

void DownloadMode::ClosePort() {
  if (pty_.isOpen()) {
    loop_.Unwatch(pty_.master());
    pty_.Close();
  }
  table_.Remove(kFlashRow);
}

void DownloadMode::ArmWait() {
  if (waitTimer_) loop_.Cancel(waitTimer_);
  waitTimer_ = loop_.After(std::chrono::duration_cast<std::chrono::milliseconds>(wait_), [this] {
    // The timer has fired, so its id is cleared before Leave reaches Close, which would otherwise
    // cancel it.
    waitTimer_ = 0;
    Leave();  // no tool came, or it went quiet: the firmware it had
  });
}

void DownloadMode::OnReadable() {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
    if (n > 0) {
      reader_.Feed(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // Handle can close the port, so it is tested again before each frame.
  while (pty_.isOpen()) {
    std::optional<flash::Frame> frame = reader_.Next();
    if (!frame) break;
    // A muted session still restarts the wait, so it ends one full wait after the tool's last
    // frame.
    ArmWait();
    if (!muted_) Handle(*frame);
  }
  if (reader_.broken() && pty_.isOpen()) {
    // A damaged stream cannot be followed: start afresh.
    reader_ = flash::FrameReader();
    image_.reset();
    Refuse(flash::RefusalReason::kOrder);
  }
}

void DownloadMode::Send(flash::FrameType type, const std::vector<std::uint8_t>& fields) {
  if (!pty_.isOpen()) return;
  const std::vector<std::uint8_t> bytes = flash::EncodeFrame(type, fields);
  std::size_t sent = 0;
  // A tool that does not read fills the terminal buffer. The limit of 1000 tries, about 1 ms
  // apart, keeps it from holding up the event loop for much more than a second.
  for (int tries = 0; sent < bytes.size() && tries < 1000; ++tries) {
    const ssize_t n = ::write(pty_.master(), bytes.data() + sent, bytes.size() - sent);
    if (n > 0) sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    else ::usleep(1000);
  }
}

void DownloadMode::Refuse(flash::RefusalReason reason) {
  Send(flash::FrameType::kRefused, {static_cast<std::uint8_t>(reason)});
}

void DownloadMode::Handle(const flash::Frame& f) {
  using flash::FrameType;
  const std::uint8_t* p = f.fields.data();
  const std::size_t n = f.fields.size();
  switch (f.type) {
    case FrameType::kHello: {
      std::vector<std::uint8_t> fields;
      flash::PutU32(fields, static_cast<std::uint32_t>(flash::kMaxChunk));
      return Send(FrameType::kHelloAck, fields);
    }
    case FrameType::kStart: {
      if (n < 9 || (p[0] != 1 && p[0] != 2)) return Refuse(flash::RefusalReason::kOrder);
      Image image;
      image.kind = static_cast<flash::ImageKind>(p[0]);
      image.size = flash::GetU64(p + 1);
      // A bad header is only remembered; the tool learns of it at the end of the image, from
      // EndImage.
      image.headerOk = flash::DecodeHeader(image.kind, p + 9, n - 9, image.header) &&
                       image.header.payloadSize == image.size;
      if (image.size > kStorageBytes) {
        image_.reset();
        return Refuse(flash::RefusalReason::kStorage);
      }
      image_ = image;
      std::vector<std::uint8_t> fields;
      flash::PutU64(fields, 0);
      return Send(FrameType::kAck, fields);
    }
    case FrameType::kData: {
      // Eight bytes of offset, then data. The offset must equal what has arrived: after 4096
      // bytes, a frame at 4096 with 1024 bytes is taken and brings 5120. A repeat or a gap is
      // refused, as is data past the stated size.
      if (!image_ || n < 8 || flash::GetU64(p) != image_->received || image_->received + (n - 8) > image_->size)
        return Refuse(flash::RefusalReason::kOrder);
      const std::size_t bytes = n - 8;
      image_->crc = flash::Crc32(image_->crc, p + 8, bytes);
      image_->received += bytes;
      sessionBytes_ += bytes;
      // Counted over all images of the session. A set failure strikes once, after this frame's
      // bytes have been added.
      if (fail_ != FailKind::kNone && sessionBytes_ >= failAfter_) {
        const FailKind kind = fail_;
        fail_ = FailKind::kNone;
        if (kind == FailKind::kNak) return Refuse(flash::RefusalReason::kStorage);
        if (kind == FailKind::kMute) {
          muted_ = true;
          return;
        }
        // The port is gone; the module waits out its download-mode wait
        // (armed by this frame) and boots again with what it had.
        ClosePort();
        return;
      }
      std::vector<std::uint8_t> fields;
      flash::PutU64(fields, image_->received);
      if (rateKiB_ > 0) {
        // Each frame's bytes take their time after the ones before, however
        // many frames the tool has in flight.
        const auto now = std::chrono::steady_clock::now();
        // Idle time earns no credit. At 64 KiB per second a frame of 8192 bytes takes 8192 * 1000
        // / 65536 = 125 ms, so two arriving together are acknowledged after about 125 and 250 ms.
        if (rateBusyUntil_ < now) rateBusyUntil_ = now;
        rateBusyUntil_ += std::chrono::milliseconds(static_cast<long long>(bytes) * 1000 / (rateKiB_ * 1024LL));
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(rateBusyUntil_ - now);
        loop_.After(delay, [this, fields] { Send(flash::FrameType::kAck, fields); });
        return;
      }
      return Send(FrameType::kAck, fields);
    }
    case FrameType::kEnd:
      return EndImage();
    case FrameType::kReboot:
      return RebootOrdered();
    default:
      return Refuse(flash::RefusalReason::kOrder);
  }
}

void DownloadMode::EndImage() {
  if (!image_) return Refuse(flash::RefusalReason::kOrder);
  // Copied and cleared first, so whatever the verdict, a second end frame is refused as out of
  // order.
  const Image image = *image_;
  image_.reset();
  const bool fw = image.kind == flash::ImageKind::kFirmware;
  std::string verdict = "verified";
  std::optional<flash::RefusalReason> refusal;
  // The header comes first, because the checksum and carrier tests read from it. Firmware is not
  // held to the carrier lock.
  if (!image.headerOk) {
    refusal = flash::RefusalReason::kBadHeader;
  } else if (image.received != image.size || image.crc != image.header.crc) {
    refusal = flash::RefusalReason::kBadChecksum;
  } else if (!fw && state_.carrier.locked && static_cast<int>(image.header.carrierId) != state_.carrier.lockedId) {
    refusal = flash::RefusalReason::kWrongCarrier;
  }
  if (refusal) verdict = std::string("refused: ") + flash::RefusalText(*refusal);
  std::string line = std::string(fw ? "fw" : "custpack") + " size=" + std::to_string(image.size) +
                     " received=" + std::to_string(image.received) + " " + verdict;
  if (image.headerOk) {
    line += " version=" + image.header.version;
    if (!fw) line += " carrier=" + std::to_string(image.header.carrierId);
  }
  log_.push_back(line);
  if (refusal) return Refuse(*refusal);
  // Only noted here: state_ changes on the reboot order, so a session that times out keeps the old
  // firmware.
  if (fw) newFirmware_ = image.header.version;
  else newCustPack_ = image.header;
  Send(flash::FrameType::kVerified);
}

void DownloadMode::RebootOrdered() {
  Send(flash::FrameType::kRebootAck);
  if (newFirmware_) state_.firmware = *newFirmware_;
  // A pack whose carrier id is not valid is passed over whole, its version included.
  if (newCustPack_ && CarrierModel::ValidId(static_cast<int>(newCustPack_->carrierId))) {
    state_.carrier.factoryId = static_cast<int>(newCustPack_->carrierId);
    state_.custDataVersion = newCustPack_->version;
  }
  // Let the answer reach the tool before the port goes.
  loop_.After(std::chrono::milliseconds(100), [this] {
    Close();
    // Powers up about 600 ms after the order in all; with stay_ set the module stays down.
    if (!stay_) loop_.After(std::chrono::milliseconds(500), [this] { hooks_.powerUp(); });
  });
}

}  // namespace sim
