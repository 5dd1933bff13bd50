/*
 * Matches answers that arrive on callback threads to the commands that wait for them. Add files a
 * record under a fresh key, SetRequestId ties the request id to it, Complete stores the answer,
 * and TakeDone hands the record out and erases it. The id is known only after the send returns, so
 * an earlier answer is kept provisionally until SetRequestId confirms or rejects it.
 */
#include "app/MbnCommandList.h"

#include <algorithm>

std::uint64_t MbnCommandList::Add(std::vector<unsigned char> request) {
  std::lock_guard<std::mutex> lock(lock_);
  MbnCommandRecord r;
  r.m_nReqSize = static_cast<int>(request.size());
  r.m_request = std::move(request);
  r.key = nextKey_++;
  records_.push_back(std::move(r));
  return records_.back().key;
}

// The caller must hold the lock, and the pointer holds only until records_ changes.
MbnCommandRecord* MbnCommandList::Find(std::uint64_t key) {
  auto it = std::find_if(records_.begin(), records_.end(), [&](const MbnCommandRecord& r) { return r.key == key; });
  return it == records_.end() ? nullptr : &*it;
}

bool MbnCommandList::SetRequestId(std::uint64_t key, ULONG requestId) {
  std::lock_guard<std::mutex> lock(lock_);
  MbnCommandRecord* r = Find(key);
  if (!r) return false;
  r->m_requestId = requestId;
  r->idKnown = true;
  // An early answer with id 7 stays if the command's id turns out to be 7; with id 8 the record
  // goes back to waiting.
  if (r->earlyId && *r->earlyId != requestId) {
    // It answered somebody else's command.
    r->earlyId.reset();
    r->done = r->failed = false;
    r->m_response.clear();
    r->m_nRespSize = 0;
  }
  return r->done;
}

bool MbnCommandList::Complete(ULONG requestId, bool failed, std::vector<unsigned char> response) {
  std::lock_guard<std::mutex> lock(lock_);
  MbnCommandRecord* target = nullptr;
  for (auto& r : records_)
    if (r.idKnown && r.m_requestId == requestId && !r.done) target = &r;
  // No known id matched, so the oldest unfinished record still without an id takes the answer.
  if (!target)
    for (auto& r : records_)
      if (!r.idKnown && !r.done) {
        target = &r;
        target->earlyId = requestId;
        break;
      }
  if (!target) return false;
  target->m_nRespSize = static_cast<int>(response.size());
  target->m_response = std::move(response);
  target->failed = failed;
  target->done = true;
  return true;
}

std::optional<MbnCommandRecord> MbnCommandList::TakeDone(std::uint64_t key) {
  std::lock_guard<std::mutex> lock(lock_);
  MbnCommandRecord* r = Find(key);
  // An answer whose id is not yet confirmed may belong to another command, so it is not handed
  // out.
  if (!r || !r->done || !r->idKnown) return std::nullopt;
  MbnCommandRecord out = std::move(*r);
  records_.erase(records_.begin() + (r - records_.data()));
  return out;
}

void MbnCommandList::Remove(std::uint64_t key) {
  std::lock_guard<std::mutex> lock(lock_);
  records_.erase(std::remove_if(records_.begin(), records_.end(), [&](const MbnCommandRecord& r) { return r.key == key; }),
                 records_.end());
}

std::size_t MbnCommandList::Size() const {
  std::lock_guard<std::mutex> lock(lock_);
  return records_.size();
}
