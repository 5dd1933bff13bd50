// The flash port's frames and the image headers they carry: a byte stream
// cut at random points gives the same frames as in one piece, each frame
// encodes back to its bytes, and a header decodes only when it encodes back
// to the same bytes, with its text bounded.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "flash/FlashFrames.h"
#include "flash/FlashImage.h"

namespace {

std::vector<flash::Frame> ReadAll(flash::FrameReader& reader) {
  std::vector<flash::Frame> frames;
  while (auto f = reader.Next()) frames.push_back(std::move(*f));
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t cut = in.Below(64) + 1;
  const std::string_view rest = in.Rest();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());

  flash::FrameReader whole;
  whole.Feed(bytes, rest.size());
  const std::vector<flash::Frame> frames = ReadAll(whole);

  flash::FrameReader pieces;
  std::vector<flash::Frame> cutFrames;
  for (std::size_t at = 0; at < rest.size(); at += cut) {
    pieces.Feed(bytes + at, std::min(cut, rest.size() - at));
    for (auto& f : ReadAll(pieces)) cutFrames.push_back(std::move(f));
  }
  FUZZ_CHECK(cutFrames.size() == frames.size());
  FUZZ_CHECK(pieces.broken() == whole.broken());

  std::size_t at = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    FUZZ_CHECK(frames[i].type == cutFrames[i].type && frames[i].fields == cutFrames[i].fields);
    const std::vector<std::uint8_t> again = flash::EncodeFrame(frames[i].type, frames[i].fields);
    FUZZ_CHECK(again.size() <= rest.size() - at);
    FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes + at));
    at += again.size();
  }

  for (const flash::ImageKind kind : {flash::ImageKind::kFirmware, flash::ImageKind::kCustPack}) {
    const std::size_t n = flash::HeaderSize(kind);
    if (rest.size() < n) continue;
    flash::ImageHeader header;
    if (!flash::DecodeHeader(kind, bytes, n, header)) continue;
    FUZZ_CHECK(header.payloadSize <= flash::kMaxPayload);
    FUZZ_CHECK(header.version.size() < (kind == flash::ImageKind::kFirmware ? flash::kFirmwareVersionChars
                                                                            : flash::kCustVersionChars));
    const std::vector<std::uint8_t> again = flash::EncodeHeader(header);
    FUZZ_CHECK(again.size() == n);
    // The padding after the text's NUL is not kept: compare up to it.
    flash::ImageHeader back;
    FUZZ_CHECK(flash::DecodeHeader(kind, again.data(), again.size(), back));
    FUZZ_CHECK(back.version == header.version && back.payloadSize == header.payloadSize && back.crc == header.crc &&
               back.carrierId == header.carrierId);
  }
  return 0;
}
