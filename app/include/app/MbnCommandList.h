// The device-service commands in flight over MBIM, one record each. A record
// is registered before its command goes out, so a completion that arrives
// before the sender knows its request id is kept for it; a completion for a
// record that is gone (its sender gave up) is dropped. Shared by the sender
// and the completion threads under one lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/types.h"

struct MbnCommandRecord {
  int m_nReqSize = 0;   // request bytes, the terminating zero included
  int m_nRespSize = 0;  // response bytes stored
  std::vector<unsigned char> m_request;
  std::vector<unsigned char> m_response;
  ULONG m_requestId = 0;
  // Not part of the record as sent: the sender's bookkeeping.
  std::uint64_t key = 0;          // the sender's handle on the record
  bool idKnown = false;           // m_requestId holds the API's id
  bool done = false;              // a completion was stored
  bool failed = false;            // the completion reported a failure
  std::optional<ULONG> earlyId;   // a completion that came before the id was known
};

class MbnCommandList {
 public:
  // Registers a record and returns its key.
  std::uint64_t Add(std::vector<unsigned char> request);
  // The sender learnt the request id. True when a completion for that id had
  // already been kept; an early completion for another id is dropped.
  bool SetRequestId(std::uint64_t key, ULONG requestId);
  // A completion: stores the answer in the record with `requestId` (or in a
  // record whose id is not known yet) and says whether one took it.
  bool Complete(ULONG requestId, bool failed, std::vector<unsigned char> response);
  // Takes the record out when it is done; nothing when it is not (yet).
  std::optional<MbnCommandRecord> TakeDone(std::uint64_t key);
  // Removes the record whatever its state.
  void Remove(std::uint64_t key);
  std::size_t Size() const;

 private:
  MbnCommandRecord* Find(std::uint64_t key);

  mutable std::mutex lock_;
  std::vector<MbnCommandRecord> records_;
  std::uint64_t nextKey_ = 1;
};
