// Pending notifications: listed from the card, sorted by sequence number,
// each fetched, delivered to its server with handleNotification and removed
// from the card. Sequence numbers travel as DER INTEGERs.
#pragma once

#include <cstdint>

#include "core/lpa_api.h"
#include "core/rawdata_object.h"

struct LpaNotificationInfo {
  std::uint16_t sequenceNumber;
  std::int32_t operation;  // 0 install, 1 enable, 2 disable, 3 delete, 255 other
  char address[128];       // as the card sent it, not NUL-terminated
  std::uint32_t addressLength;
};

inline constexpr int kLpaNotificationListEntries = 16;

struct LpaNotificationList {
  std::uint32_t count;
  LpaNotificationInfo entries[kLpaNotificationListEntries];
  std::uint32_t listed;  // every entry the card listed, also those without room
};

bool lpaManagerGetProfileNotificationList(LpaNotificationList* list);
bool _doExtractMetadataForGetProfileNotificationList(LpaNotificationList* list, const std::uint8_t* response,
                                                     std::uint32_t length);
bool _retrieveNotificationData(std::uint16_t sequenceNumber, RawDataObject* rawData);
bool lpaManagerClearProfileNotification(std::uint16_t sequenceNumber);
bool _copyNotificationListElement(const LpaNotificationInfo* from, LpaNotificationInfo* to);
bool _sortNotificationList(LpaNotificationList* list);
// The content of a DER INTEGER for a sequence number (1 to 3 bytes).
std::uint32_t lpaSequenceNumberBytes(std::uint16_t sequenceNumber, std::uint8_t out[3]);
