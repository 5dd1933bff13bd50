// Ebrolan.dll: the tool's side of the flash-port protocol, over a serial
// port's descriptor. Every answer is awaited within its bound; an image is
// read from its file piece by piece, with a few data frames in flight.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "flash/FlashFrames.h"
#include "flash/FlashImage.h"
#include "flash/ToolEntries.h"

namespace {

using Clock = std::chrono::steady_clock;

// One conversation over the port. The reader lives here from one exchange to the next because a
// read may bring bytes of a later answer along, and those must be kept. The descriptor stays the
// caller's: nothing here closes it.
struct Link {
  int fd;
  unsigned waitMs;
  flash::FrameReader reader;
  std::string error;
};

// Loops because a write may take only part of the bytes, or none while a non-blocking port is
// full. The deadline is looked at only after a call that took nothing, so a port that keeps taking
// bytes is not cut off. After false, part of the frame may already be on the line.
bool WriteAll(Link& l, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(l.waitMs);
  while (sent < bytes.size()) {
    const ssize_t n = ::write(l.fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (Clock::now() > end) return false;
    // Short waits bring the loop back to the deadline even when the port stays full.
    pollfd p{l.fd, POLLOUT, 0};
    ::poll(&p, 1, 50);
  }
  return true;
}

// The next frame within the answer bound.
std::optional<flash::Frame> Answer(Link& l) {
  const auto end = Clock::now() + std::chrono::milliseconds(l.waitMs);
  for (;;) {
    // Gathered frames come first: with several data frames in flight one read can bring several
    // acknowledgements, and polling before looking here would wait for bytes that have already
    // arrived.
    if (auto f = l.reader.Next()) return f;
    if (l.reader.broken()) return std::nullopt;
    // The bound covers the whole frame, so bytes that trickle in do not extend it. The rest is cut
    // to whole milliseconds: less than one counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{l.fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(l.fd, buffer, sizeof buffer);
    if (n > 0) l.reader.Feed(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return std::nullopt;  // the port went away
  }
}

// Sends a frame and takes its answer; the code of the failure otherwise.
int Exchange(Link& l, flash::FrameType type, const std::vector<std::uint8_t>& fields, flash::Frame& answer,
             const char* step) {
  if (!WriteAll(l, flash::EncodeFrame(type, fields))) {
    l.error = std::string(step) + ": the flash port cannot be written";
    return kEbrolanPortError;
  }
  std::optional<flash::Frame> f = Answer(l);
  if (!f) {
    l.error = std::string(step) + ": no answer from the module";
    return kEbrolanNoAnswer;
  }
  if (f->type == flash::FrameType::kRefused) {
    // A refusal without a reason byte is taken as kOrder, since fields[0] must not be read from an
    // empty vector.
    const auto reason = f->fields.empty() ? flash::RefusalReason::kOrder : static_cast<flash::RefusalReason>(f->fields[0]);
    l.error = std::string(step) + ": the module refused: " + flash::RefusalText(reason);
    return kEbrolanRefused;
  }
  // Every type but kRefused gets this far, so a caller that depends on a particular answer has to
  // check answer.type itself.
  answer = std::move(*f);
  return 0;
}

// Owns the open file and closes it on every way out. Hand it on by reference: a copy would close
// the same file twice.
struct ImageFile {
  std::FILE* file = nullptr;
  flash::ImageKind kind{};
  std::vector<std::uint8_t> header;
  std::uint64_t size = 0;
  ~ImageFile() {
    if (file) std::fclose(file);
  }
};

// Reads just the header, which leaves the file at the first payload byte, where SendImage reads
// on. The raw header bytes are kept because the start frame carries them unchanged. On failure an
// opened file stays in `out`, whose destructor closes it.
bool OpenImage(const char* path, flash::ImageKind kind, ImageFile& out) {
  out.file = std::fopen(path, "rb");
  if (!out.file) return false;
  out.kind = kind;
  out.header.resize(flash::HeaderSize(kind));
  flash::ImageHeader h;
  if (std::fread(out.header.data(), 1, out.header.size(), out.file) != out.header.size() ||
      !flash::DecodeHeader(kind, out.header.data(), out.header.size(), h))
    return false;
  out.size = h.payloadSize;
  return true;
}

// The data frames the tool sends before it waits for the oldest one's
// acknowledgement: the port stays busy while the module answers.
constexpr std::size_t kWindow = 4;

// Writes a frame; the code of the failure otherwise.
int Put(Link& l, flash::FrameType type, const std::vector<std::uint8_t>& fields, const char* step) {
  if (WriteAll(l, flash::EncodeFrame(type, fields))) return 0;
  l.error = std::string(step) + ": the flash port cannot be written";
  return kEbrolanPortError;
}

// The next answer, which must be an acknowledgement of `offset`.
int TakeAck(Link& l, std::uint64_t offset) {
  std::optional<flash::Frame> f = Answer(l);
  if (!f) {
    l.error = "data: no answer from the module";
    return kEbrolanNoAnswer;
  }
  if (f->type == flash::FrameType::kRefused) {
    const auto reason = f->fields.empty() ? flash::RefusalReason::kOrder : static_cast<flash::RefusalReason>(f->fields[0]);
    l.error = std::string("data: the module refused: ") + flash::RefusalText(reason);
    return kEbrolanRefused;
  }
  // The field size is tested before GetU64, which reads eight bytes. Acknowledgements must come
  // one per data frame and in the order sent; one that is skipped or merged with the next ends the
  // transfer.
  if (f->type != flash::FrameType::kAck || f->fields.size() != 8 || flash::GetU64(f->fields.data()) != offset) {
    l.error = "data: the module acknowledged another offset";
    return kEbrolanRefused;
  }
  return 0;
}

// Sends one image with up to kWindow data frames unacknowledged. Each frame is acknowledged with
// the offset after its bytes: 150000 bytes in chunks of 65536 go out at offsets 0, 65536 and
// 131072, and the answers awaited are 65536, 131072 and 150000. `chunk` must not be zero, or the
// loop would make no progress. `acked` runs on over all images, while `confirmed` counts this one
// alone.
int SendImage(Link& l, ImageFile& image, unsigned chunk, std::uint64_t& acked, std::uint64_t total,
              EbrolanProgressFn progress, void* context) {
  std::vector<std::uint8_t> start{static_cast<std::uint8_t>(image.kind)};
  flash::PutU64(start, image.size);
  start.insert(start.end(), image.header.begin(), image.header.end());
  flash::Frame answer;
  if (int rc = Exchange(l, flash::FrameType::kStart, start, answer, "start"); rc) return rc;
  std::vector<std::uint8_t> data;
  data.reserve(8 + chunk);
  std::uint64_t offset = 0;     // sent
  std::uint64_t confirmed = 0;  // acknowledged
  std::deque<std::uint64_t> pending;  // the offsets the frames in flight will be acknowledged with
  while (confirmed < image.size) {
    // Fills the window before each wait. This also keeps pending.front() valid below: while bytes
    // are unconfirmed, either a frame is in flight or one is sent here.
    while (offset < image.size && pending.size() < kWindow) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, image.size - offset));
      data.clear();
      flash::PutU64(data, offset);
      data.resize(8 + n);
      if (std::fread(data.data() + 8, 1, n, image.file) != n) {
        l.error = "data: the image file is shorter than its header says";
        return kEbrolanFileError;
      }
      if (int rc = Put(l, flash::FrameType::kData, data, "data"); rc) return rc;
      offset += n;
      pending.push_back(offset);
    }
    if (int rc = TakeAck(l, pending.front()); rc) return rc;
    // Adds only what this acknowledgement newly covers, so that progress over two images keeps
    // rising towards `total`.
    acked += pending.front() - confirmed;
    confirmed = pending.front();
    pending.pop_front();
    if (progress) progress(context, acked, total);
  }
  // Sent only once every byte is acknowledged, so the next answer can only be the verdict and not
  // a late kAck. An empty image comes here straight after its start frame.
  if (int rc = Exchange(l, flash::FrameType::kEnd, {}, answer, "end"); rc) return rc;
  if (answer.type != flash::FrameType::kVerified) {
    l.error = "end: the module did not verify the image";
    return kEbrolanRefused;
  }
  return 0;
}

// A text too long for the caller's buffer is cut, and still ends with a NUL.
void CopyError(const std::string& text, char* error, int size) {
  if (error && size > 0) std::snprintf(error, static_cast<std::size_t>(size), "%s", text.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int EbrolanSendImages(int fd, const char* firmwarePath,
                                                                        const char* custPackPath, unsigned chunkSize,
                                                                        unsigned answerWaitMs,
                                                                        EbrolanProgressFn progress, void* context,
                                                                        char* error, int errorSize) {
  // The same link serves the handshake and both images, so no byte read early is dropped between
  // them.
  Link l{fd, answerWaitMs, {}, {}};
  ImageFile images[2];
  const char* paths[2] = {firmwarePath, custPackPath};
  const flash::ImageKind kinds[2] = {flash::ImageKind::kFirmware, flash::ImageKind::kCustPack};
  std::uint64_t total = 0;
  // Both files are opened before anything is sent: an unreadable CustPack is found before the
  // firmware has gone out, and `total` is known for the first progress call.
  for (int i = 0; i < 2; ++i) {
    if (!paths[i] || !*paths[i]) continue;
    if (!OpenImage(paths[i], kinds[i], images[i])) {
      CopyError(std::string("cannot read the image ") + paths[i], error, errorSize);
      return kEbrolanFileError;
    }
    total += images[i].size;
  }
  std::vector<std::uint8_t> hello;
  flash::PutU32(hello, flash::kProtocolVersion);
  flash::Frame answer;
  int rc = Exchange(l, flash::FrameType::kHello, hello, answer, "handshake");
  // The four bytes are required here because GetU32 reads them below.
  if (!rc && (answer.type != flash::FrameType::kHelloAck || answer.fields.size() != 4)) {
    l.error = "handshake: no flash port answered";
    rc = kEbrolanRefused;
  }
  if (rc) {
    CopyError(l.error, error, errorSize);
    return rc;
  }
  // The smallest of the caller's wish, the module's limit and kMaxChunk wins; zero from either
  // side means no limit of its own. A chunkSize of 0 with a module limit of 4096 gives 4096;
  // 200000 with a module limit of 0 gives 65536.
  unsigned chunk = chunkSize ? chunkSize : static_cast<unsigned>(flash::kMaxChunk);
  const std::uint32_t largest = flash::GetU32(answer.fields.data());
  if (largest > 0 && chunk > largest) chunk = largest;
  if (chunk > flash::kMaxChunk) chunk = static_cast<unsigned>(flash::kMaxChunk);
  std::uint64_t acked = 0;
  for (ImageFile& image : images) {
    if (!image.file) continue;
    if ((rc = SendImage(l, image, chunk, acked, total, progress, context)) != 0) {
      CopyError(l.error, error, errorSize);
      return rc;
    }
  }
  return 0;
}

// Uses a fresh link, so nothing gathered by an earlier call is seen here. An answer of another
// type is reported as a refusal; there is no text, only the code.
extern "C" __attribute__((visibility("default"))) int EbrolanReboot(int fd, unsigned answerWaitMs) {
  Link l{fd, answerWaitMs, {}, {}};
  flash::Frame answer;
  const int rc = Exchange(l, flash::FrameType::kReboot, {}, answer, "reboot");
  if (rc) return rc;
  return answer.type == flash::FrameType::kRebootAck ? 0 : kEbrolanRefused;
}
