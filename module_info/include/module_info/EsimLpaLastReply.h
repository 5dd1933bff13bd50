// EsimLpaLastReply: the store of the replies to the card commands that the
// profile assistant's AT translation queues as eSIM page requests (command
// index 47). The page's reply handling sets it on the result thread; the
// translation reads it on its own thread. Each stored reply gets the next
// number, so a reader that takes a mark before queuing its request can wait
// for the first reply stored after it, and does not mistake a late reply to
// an earlier command for its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "mfc/cstring.h"

class EsimLpaLastReply {
 public:
  // Replies kept for readers that have not taken theirs yet.
  static constexpr std::size_t kKeptReplies = 16;
  // Longest reply kept whole; a longer one is cut there.
  static constexpr std::size_t kMaxReplyChars = 65536;

  static EsimLpaLastReply& Instance();

  // Stores the whole reply (the page's handler) and wakes waiting readers.
  // `sequence` is the number its request carried (0: none).
  void Set(const CStringW& reply, std::uint32_t sequence = 0);
  // The last reply stored; empty before the first.
  CStringW Get() const;
  // The number of the last reply stored (0 before the first). Taken before
  // queuing, it marks where the reader's own reply will follow.
  std::uint64_t Mark() const;
  // Waits at most `timeout` for the first reply stored after `mark` and
  // gives it in `reply`. False when none came in time, or when so many came
  // that it is no longer kept.
  bool WaitAfter(std::uint64_t mark, std::chrono::milliseconds timeout, CStringW& reply) const;
  // Waits at most `timeout` for the reply whose request carried `sequence`
  // and takes it out of the store. Replies of older numbers met on the way
  // are taken out too and their numbers added to `dropped`: they came too
  // late for their own requests.
  bool TakeSequence(std::uint32_t sequence, std::chrono::milliseconds timeout, CStringW& reply,
                    std::vector<std::uint32_t>& dropped);
  // Forgets every reply (the numbers go on).
  void Clear();

 private:
  struct Entry {
    std::uint64_t number;
    std::uint32_t sequence;
    std::wstring text;
  };
  // Takes out the numbered replies older than `sequence`; true when the one
  // of `sequence` itself is there (then taken into `reply`).
  bool TakeLocked(std::uint32_t sequence, CStringW& reply, std::vector<std::uint32_t>& dropped);

  mutable std::mutex mutex_;
  mutable std::condition_variable stored_;
  std::deque<Entry> replies_;  // oldest first
  std::uint64_t last_ = 0;
};
