// The session record of one profile download, filled by the ES9+ client and
// read by the card steps, and the SM-DS event list.
#pragma once

#include <cstdint>

struct LpaBuffer {
  std::uint8_t* val;  // from the monitored allocator, or null
  std::uint32_t len;
};

struct LpaServerData {
  LpaBuffer _transactionId;
  LpaBuffer _serverSigned1;
  LpaBuffer _serverSignature1;
  LpaBuffer _euiccCiPKIdToBeUsed;
  LpaBuffer _serverCertificate;
  LpaBuffer _smdpCertificate;
  LpaBuffer _smdpSignature2;
  LpaBuffer _smdpSigned2;
  LpaBuffer _profileMetadata;
  LpaBuffer _boundProfilePackage;
};

inline constexpr int kSmdsEventListEntries = 16;

struct SmdsEvent {
  char eventId[255];           // at most 254 characters
  char rspServerAddress[193];  // at most 127 characters
};

struct SmdsEventList {
  std::uint32_t count;
  SmdsEvent entries[kSmdsEventListEntries];
};

// Frees every buffer and zeroes every pointer and length.
void _freeServerData(LpaServerData* data);
