// The META port's frames: a byte stream cut at random points gives the same
// frames as in one piece, each frame encodes back to the bytes it came from,
// the stream is given up only on an impossible length, and reading a
// payload field by field never runs past its end.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "metacore/meta_frame.h"

namespace {

std::vector<metacore::Frame> ReadAll(metacore::FrameReader& reader) {
  std::vector<metacore::Frame> frames;
  while (auto f = reader.Next()) frames.push_back(std::move(*f));
  return frames;
}

bool Same(const metacore::Frame& a, const metacore::Frame& b) {
  return a.ordinal == b.ordinal && a.status == b.status && a.payload == b.payload;
}

// Reads the payload as the library's entries do, in an order the input picks.
void WalkPayload(const metacore::Bytes& payload, FuzzInput& steer) {
  metacore::PayloadReader r(payload);
  std::size_t consumed = 0;
  for (int i = 0; i < 16 && r.ok(); ++i) {
    switch (steer.Byte() % 5) {
      case 0: r.U8(); if (r.ok()) consumed += 1; break;
      case 1: r.U16(); if (r.ok()) consumed += 2; break;
      case 2: r.U32(); if (r.ok()) consumed += 4; break;
      case 3: { const auto b = r.Sized(); if (r.ok()) consumed += 4 + b.size(); break; }
      default: { const auto t = r.Text(); if (r.ok()) consumed += 4 + t.size(); break; }
    }
    FUZZ_CHECK(consumed <= payload.size());
  }
  if (r.ok()) FUZZ_CHECK(r.atEnd() == (consumed == payload.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t steerSize = in.Byte() % 32;
  const std::string_view steerBytes = in.Take(steerSize);
  const std::string_view stream = in.Rest();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());

  metacore::FrameReader whole;
  whole.Append(bytes, stream.size());
  const std::vector<metacore::Frame> frames = ReadAll(whole);

  // The same stream in pieces whose sizes the steering bytes give.
  metacore::FrameReader pieces;
  std::vector<metacore::Frame> pieceFrames;
  FuzzInput steer(reinterpret_cast<const std::uint8_t*>(steerBytes.data()), steerBytes.size());
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + steer.Byte() % 64);
    pieces.Append(bytes + at, n);
    at += n;
    for (auto& f : ReadAll(pieces)) pieceFrames.push_back(std::move(f));
  }
  FUZZ_CHECK(pieceFrames.size() == frames.size());
  FUZZ_CHECK(pieces.broken() == whole.broken());

  // The frames encode back to the front of the stream, in order.
  std::size_t at = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    FUZZ_CHECK(Same(frames[i], pieceFrames[i]));
    const metacore::Bytes encoded = metacore::EncodeFrame(frames[i]);
    FUZZ_CHECK(encoded.size() <= stream.size() - at);
    FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes + at));
    at += encoded.size();
  }
  // What is left is either an unfinished frame or, for a broken stream, a
  // length no frame can have.
  const std::size_t left = stream.size() - at;
  if (left >= 4) {
    const std::uint32_t length = static_cast<std::uint32_t>(bytes[at]) | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    const bool impossible = length < 8 || length > metacore::kMaxFrameSize;
    FUZZ_CHECK(whole.broken() == impossible);
    if (!impossible) FUZZ_CHECK(left < 4 + static_cast<std::size_t>(length));
  } else {
    FUZZ_CHECK(!whole.broken());
  }

  // A cleared reader starts over: nothing of this stream stays in it.
  whole.Clear();
  FUZZ_CHECK(!whole.broken() && !whole.Next());

  for (const auto& f : frames) WalkPayload(f.payload, steer);
  return 0;
}
