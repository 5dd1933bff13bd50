/*
 * Keeps the latest replies in a bounded queue shared between threads. A storing thread numbers
 * each reply and wakes the waiters, who either read the reply that follows a mark or take one out
 * by its sequence. One mutex guards the queue and the counter.
 */
#include "module_info/EsimLpaLastReply.h"

EsimLpaLastReply& EsimLpaLastReply::Instance() {
  // Lives until the process ends: the result pumps may still store into it.
  static EsimLpaLastReply* const instance = new EsimLpaLastReply();
  return *instance;
}

void EsimLpaLastReply::Set(const CStringW& reply, std::uint32_t sequence) {
  std::wstring text(reply.GetString(), static_cast<std::size_t>(reply.GetLength()));
  if (text.size() > kMaxReplyChars) text.resize(kMaxReplyChars);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The counter gives marks their order, independent of the caller's sequence, which may wrap.
    replies_.push_back({++last_, sequence, std::move(text)});
    while (replies_.size() > kKeptReplies) replies_.pop_front();
  }
  stored_.notify_all();
}

CStringW EsimLpaLastReply::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replies_.empty() ? CStringW() : CStringW(replies_.back().text.c_str(), static_cast<int>(replies_.back().text.size()));
}

std::uint64_t EsimLpaLastReply::Mark() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

// Take the mark before sending the request; a reply stored before this call is then still found.
// The reply stays queued, and false also comes back if number mark + 1 has already been pushed
// out.
bool EsimLpaLastReply::WaitAfter(std::uint64_t mark, std::chrono::milliseconds timeout, CStringW& reply) const {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!stored_.wait_for(lock, timeout, [&] { return last_ > mark; })) return false;
  for (const Entry& e : replies_) {
    if (e.number == mark + 1) {
      reply = CStringW(e.text.c_str(), static_cast<int>(e.text.size()));
      return true;
    }
  }
  return false;
}

// Needs mutex_ held. Sequence 0 is not treated as older and stays queued. Across a wrap, sequence
// 2 against 0xFFFFFFFE differs by 4, so the latter is dropped.
bool EsimLpaLastReply::TakeLocked(std::uint32_t sequence, CStringW& reply, std::vector<std::uint32_t>& dropped) {
  bool found = false;
  for (auto it = replies_.begin(); it != replies_.end();) {
    // Numbers count up and may wrap: "older" is within half the range behind.
    const bool older = it->sequence != 0 && it->sequence != sequence && static_cast<std::int32_t>(sequence - it->sequence) > 0;
    if (it->sequence == sequence && !found) {
      reply = CStringW(it->text.c_str(), static_cast<int>(it->text.size()));
      found = true;
      it = replies_.erase(it);
    } else if (older) {
      dropped.push_back(it->sequence);
      it = replies_.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

bool EsimLpaLastReply::TakeSequence(std::uint32_t sequence, std::chrono::milliseconds timeout, CStringW& reply,
                                    std::vector<std::uint32_t>& dropped) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool found = false;
  // The predicate does the taking, at once and after each wake-up, so dropped can grow over
  // several passes and be filled even on a timeout.
  stored_.wait_for(lock, timeout, [&] { return (found = TakeLocked(sequence, reply, dropped)); });
  return found;
}

void EsimLpaLastReply::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // last_ keeps counting, so marks taken earlier stay valid.
  replies_.clear();
}
