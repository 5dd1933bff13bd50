// The AT reply assembler, fed a module's bytes cut at random read
// boundaries: the reply, its completion, the bytes after it and the lines
// taken out are the same as when everything came in one read, and every
// byte is accounted for (no reply grows beyond what came). After a timed-out
// command the read boundaries may tell its late answer from the reply (two
// replies in one read), so there only the accounting is checked.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "app/AtReplyAssembler.h"

namespace {

struct Outcome {
  bool complete = false;
  std::string reply;
  std::string leftover;
  std::vector<std::pair<CAtReplyAssembler::Removal, std::string>> removed;
  bool empty = false;
};

Outcome Run(std::string_view command, std::string_view late, const std::vector<std::string_view>& reads) {
  CAtReplyAssembler a(command, late);
  Outcome o;
  for (const std::string_view r : reads) {
    const bool done = a.Take(r);
    FUZZ_CHECK(done == a.Complete());
    // Once complete it stays so.
    if (o.complete) FUZZ_CHECK(done);
    o.complete = done;
    for (auto& line : a.TakeRemoved()) o.removed.emplace_back(line.why, std::move(line.text));
  }
  o.leftover = a.Leftover();
  o.empty = a.Empty();
  o.reply = a.Reply();
  for (auto& line : a.TakeRemoved()) o.removed.emplace_back(line.why, std::move(line.text));
  return o;
}

// Nothing is made up: what the reply, the leftover and the removed lines
// hold came in.
void CheckAccounted(const Outcome& o, std::string_view bytes) {
  std::size_t kept = o.reply.size() + o.leftover.size();
  for (const auto& [why, text] : o.removed) kept += text.size();
  FUZZ_CHECK(kept <= bytes.size());
}

std::string WithoutNuls(std::string s) {
  std::erase(s, '\0');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string_view command = in.Until('\n');
  const std::string_view late = in.Until('\n');
  const std::size_t steerSize = in.Byte() % 64;
  const std::string_view steerBytes = in.Take(steerSize);
  const std::string_view bytes = in.Rest();

  const Outcome whole = Run(command, late, {bytes});
  CheckAccounted(whole, bytes);

  FuzzInput steer(reinterpret_cast<const std::uint8_t*>(steerBytes.data()), steerBytes.size());
  std::vector<std::string_view> reads;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + steer.Byte() % 16);
    reads.push_back(bytes.substr(at, n));
    at += n;
  }
  const Outcome cut = Run(command, late, reads);
  CheckAccounted(cut, bytes);
  if (!late.empty()) return 0;
  FUZZ_CHECK(cut.complete == whole.complete);
  FUZZ_CHECK(cut.reply == whole.reply);
  // The leftover goes to the next gathering, which drops NULs itself.
  FUZZ_CHECK(WithoutNuls(cut.leftover) == WithoutNuls(whole.leftover));
  FUZZ_CHECK(cut.empty == whole.empty);
  FUZZ_CHECK(cut.removed == whole.removed);
  return 0;
}
