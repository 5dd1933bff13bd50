#include "module_info/EsimLpaLastReply.h"

EsimLpaLastReply& EsimLpaLastReply::Instance() {
  // Lives until the process ends: the result pumps may still store into it.
  static EsimLpaLastReply* const instance = new EsimLpaLastReply();
  return *instance;
}

void EsimLpaLastReply::Set(const CStringW& reply) {
  std::wstring text(reply.GetString(), static_cast<std::size_t>(reply.GetLength()));
  if (text.size() > kMaxReplyChars) text.resize(kMaxReplyChars);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back({++last_, std::move(text)});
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

void EsimLpaLastReply::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.clear();
}
