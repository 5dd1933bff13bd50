// Pending notifications of the assistant.
#include "core/lpa_notifications.h"

#include <cstring>

#include "core/apdu_storedata.h"
#include "core/bertlv_object.h"
#include "core/lpa_error.h"
#include "core/lpa_es9plus.h"
#include "core/lpa_log.h"
#include "core/lpa_manager.h"
#include "core/lpa_memory.h"
#include "core/lpa_rsp_errors.h"
#include "core/lpa_utils.h"

namespace {

// Shared receive buffer for the card exchanges in this unit: listing, fetching and clearing. A new
// command overwrites the previous answer, so whatever is needed later must be copied out first.
// The list parser copies addresses into the list entries, and _retrieveNotificationData appends
// the payload to its caller's object. Two of these exchanges must not overlap.
std::uint8_t g_notificationResponse[8192];

// Accepts 0x9000 exactly, or a status whose high byte is 0x91: 0x910F masks to 0x9100 and passes,
// while 0x6A88 masks to 0x6A00 and fails.
bool GoodSw(std::uint16_t sw) { return sw == 0x9000 || (sw & 0xFF00) == 0x9100; }

// Progress reporting is optional. With null callbacks or no onProgress this does nothing, so
// callers report without checking first.
void Report(const LpaCallbacks* callbacks, const char* text) {
  if (callbacks && callbacks->onProgress) callbacks->onProgress(callbacks->context, 0, text);
}

// The element is read as a DER BIT STRING with a single bit set: the first byte counts unused
// bits, the second holds the bits. For 0x06 0x40, two bits are in use, 01, so bit 1 is set and the
// result is 1 (enable). A missing element, another length or several bits set at once give 255,
// which does not reject the notification.
std::int32_t OperationOf(const BerTLV* t) {
  if (!t || t->length != 2) return 255;
  const std::uint16_t v = static_cast<std::uint16_t>(t->value[0] << 8 | t->value[1]);
  switch (v) {
    case 0x0780: return 0;
    case 0x0640: return 1;
    case 0x0520: return 2;
    case 0x0410: return 3;
    default: return 255;
  }
}

// A request with a sequence number: outer { [A0 {] 80 n [}] }.
RawDataObject* SequenceRequest(std::uint16_t outer, bool criteria, std::uint16_t sequenceNumber) {
  // With criteria and sequence number 5 the request grows from the inside out: 80 01 05, then A0
  // 03 80 01 05, then the outer tag around that, BF2B 05 A0 03 80 01 05. Without criteria the A0
  // layer is left out. If a layer cannot be built, the outer ones are skipped and the result is
  // null. The caller owns the returned object and has to free it.
  std::uint8_t n[3];
  const std::uint32_t size = lpaSequenceNumberBytes(sequenceNumber, n);
  RawDataObject* seq = berTLV_createAndBuildRawDataObject(0x80, size, n);
  RawDataObject* wrapped = seq && criteria ? berTLV_createAndBuildRawDataObject(0xA0, seq->size, seq->data) : nullptr;
  // inner only points at one of the two intermediate objects, so it must not be freed separately
  // or used after the frees below.
  const RawDataObject* inner = criteria ? wrapped : seq;
  RawDataObject* request = inner ? berTLV_createAndBuildRawDataObject(outer, inner->size, inner->data) : nullptr;
  rawDataObject_free(seq);
  rawDataObject_free(wrapped);
  return request;
}

}  // namespace

// Writes the shortest form and returns its length: 5 gives 05, 0x80 gives 00 80, 0x0100 gives 01
// 00 and 0x8000 gives 00 80 00. That last case is why out needs room for three bytes. Zero still
// yields one byte, 00.
std::uint32_t lpaSequenceNumberBytes(std::uint16_t sequenceNumber, std::uint8_t out[3]) {
  // A DER INTEGER is signed: a top bit set takes a leading zero byte.
  std::uint32_t n = 0;
  if (sequenceNumber > 0xFF) {
    if (sequenceNumber & 0x8000) out[n++] = 0x00;
    out[n++] = static_cast<std::uint8_t>(sequenceNumber >> 8);
  } else if (sequenceNumber & 0x80) {
    out[n++] = 0x00;
  }
  out[n++] = static_cast<std::uint8_t>(sequenceNumber & 0xFF);
  return n;
}

// Adds to count and listed without resetting them, so the caller has to zero both first. A bad
// entry makes the result false but does not stop the walk, so the list may hold valid entries even
// on failure and should be used only when this returns true.
bool _doExtractMetadataForGetProfileNotificationList(LpaNotificationList* list, const std::uint8_t* response,
                                                     std::uint32_t length) {
  bool found = false;
  BerTLV* bf28 = berTLV_extractTagUInt16(0xBF28, response, length, &found);
  BerTLV* a0 = bf28 ? berTLV_extractTagUInt8(0xA0, bf28->value, bf28->length, &found) : nullptr;
  // An answer without the A0 element is a failure, whereas an A0 element that is present but empty
  // is a normal "nothing pending" answer and is handled below as success.
  if (!bf28 || !found) {
    berTLV_freeBerTLV(a0);
    berTLV_freeBerTLV(bf28);
    return false;
  }
  bool ok = true;
  if (!a0 || a0->length == 0) {
    lpaLogMessage(LPA_LOG_INF, "No notification available");
  } else {
    std::uint8_t count = 0;
    BerTLVListNode* entries = berTLV_extractList(a0->value, a0->length, &count);
    if (!entries) ok = false;
    for (BerTLVListNode* n = entries; n; n = n->next) {
      if (n->tlv->tag != 0xBF2F) continue;
      lpaLogMessage(LPA_LOG_DEB, "NOTIFICATION_METADATA_TAG found : %s", "BF2F");
      // Counted before the entry is checked or stored, so listed can exceed count. With 20 valid
      // entries on the card, listed ends at 20 and count at 16.
      ++list->listed;
      BerTLV* seq = berTLV_extractTagUInt8(0x80, n->tlv->value, n->tlv->length, &found);
      BerTLV* op = berTLV_extractTagUInt8(0x81, n->tlv->value, n->tlv->length, &found);
      BerTLV* address = berTLV_extractTagUInt8(0x0C, n->tlv->value, n->tlv->length, &found);
      std::uint16_t number = 0;
      // All three elements must be present and the number must convert to 16 bits. The address is
      // checked against the fixed array next, before the memcpy that relies on that bound.
      if (!seq || !op || !address || !bigEndianBytes2UInt16(seq->value, seq->length, &number)) {
        lpaSetLastErrorCode(LPA_ERROR_NOTIFICATION_INVALID_CARD_DATA);
        ok = false;
      } else if (address->length > sizeof list->entries[0].address) {
        lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
        ok = false;
      } else if (list->count < kLpaNotificationListEntries) {
        // Entries past the list's room stay on the card for the next call.
        LpaNotificationInfo& e = list->entries[list->count++];
        e.sequenceNumber = number;
        e.operation = OperationOf(op);
        if (address->length) std::memcpy(e.address, address->value, address->length);
        e.addressLength = address->length;
      }
      berTLV_freeBerTLV(seq);
      berTLV_freeBerTLV(op);
      berTLV_freeBerTLV(address);
    }
    berTLV_freeBerTLVList(entries);
    if (list->listed > kLpaNotificationListEntries)
      lpaLogMessage(LPA_LOG_WAR, "The card listed %u pending notifications; the first %d are processed.", list->listed,
                    kLpaNotificationListEntries);
  }
  berTLV_freeBerTLV(a0);
  berTLV_freeBerTLV(bf28);
  return ok;
}

// Fills the list with what the card reports, in the card's own order; sorting is left to the
// caller. The counters are zeroed before anything is sent, so a failure before parsing leaves an
// empty list.
bool lpaManagerGetProfileNotificationList(LpaNotificationList* list) {
  if (!list) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  list->count = 0;
  list->listed = 0;
  // Tag BF28 with length zero, a request without any search criteria.
  const std::uint8_t request[] = {0xBF, 0x28, 0x00};
  RawDataObject* raw = rawDataObject_create(request, sizeof request);
  if (!raw) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot build Notification List raw data object!");
    return false;
  }
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  bool sent = false;
  // Sends at most kLpaChainedAttempts times. The same request object serves each attempt, which is
  // why it is freed only after the loop.
  for (int attempt = 1; attempt <= kLpaChainedAttempts && !sent; ++attempt) {
    sent = buildAndSendStoreDataCase4(raw, &sw, g_notificationResponse, sizeof g_notificationResponse, &length);
    if (sent) break;
    const std::int32_t code = lpaGetErrorCodeNoClear();
    lpaLogMessage(LPA_LOG_DEB, "lpaGetErrorCodeNoClear(): ErrorCode=0x%06X", static_cast<unsigned>(code));
    // A chaining error with attempts left is cleared, so a later success does not leave a stale
    // code behind. On the last attempt the same error takes the other branch and is reported as an
    // incorrect card response.
    if (code == SE_MEDIA_E_CHAINING_GET_RESPONSE && attempt < kLpaChainedAttempts) {
      lpaResetErrorCode();
      lpaLogMessage(LPA_LOG_WAR,
                    "lpaManagerGetProfileNotificationList: GetResponse chaining issue detected, try another time, nbExecGetResp = %d",
                    kLpaChainedAttempts - attempt);
    } else {
      lpaSetLastErrorCode(LPA_ERROR_NOTIFICATION_INCORRECT_CARD_RESPONSE);
    }
  }
  rawDataObject_free(raw);
  if (!sent) return false;
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  // A good status without data counts as success with an empty list.
  if (length == 0) return true;
  if (!_doExtractMetadataForGetProfileNotificationList(list, g_notificationResponse, length)) {
    lpaSetLastErrorCode(LPA_ERROR_LOCAL_PROFILE_UNABLE_TO_EXTRACT_DATA);
    return false;
  }
  return true;
}

// Fetches one notification by its sequence number and appends the content of the A0 element,
// without its tag and length, to rawData. Because it appends, the caller must pass an empty object
// for each attempt. An answer without A0, or with an empty one, returns false and leaves rawData
// as it was.
bool _retrieveNotificationData(std::uint16_t sequenceNumber, RawDataObject* rawData) {
  lpaLogMessage(LPA_LOG_DEB, "_retrieveNotificationData(sequenceNumber=%d) ...", sequenceNumber);
  RawDataObject* request = SequenceRequest(0xBF2B, true, sequenceNumber);
  if (!request) {
    lpaLogMessage(LPA_LOG_ERR, "rawDataObjectRetrieveNotificationsList is NULL !");
    return false;
  }
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, g_notificationResponse, sizeof g_notificationResponse, &length);
  rawDataObject_free(request);
  if (!sent) {
    lpaLogMessage(LPA_LOG_ERR, "Problem encountered when trying to retrieve notification data: APDU execution failed!");
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "_extractNotificationData() ...");
  if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect parameter(s)!");
    return false;
  }
  bool found = false;
  BerTLV* bf2b = berTLV_extractTagUInt16(0xBF2B, g_notificationResponse, length, &found);
  BerTLV* a0 = bf2b ? berTLV_extractTagUInt8(0xA0, bf2b->value, bf2b->length, &found) : nullptr;
  const bool ok = a0 && a0->length > 0 && rawDataObject_appendRawDataArray(rawData, a0->value, a0->length);
  if (ok) lpaLogMessage(LPA_LOG_DEB, "Notification rawData found ==> value (%d bytes)", static_cast<int>(a0->length));
  berTLV_freeBerTLV(a0);
  berTLV_freeBerTLV(bf2b);
  return ok;
}

// Removes one notification from the card. A good status word is not enough: the card also answers
// with a one-byte result inside BF30, and only 0 there means removal succeeded.
bool lpaManagerClearProfileNotification(std::uint16_t sequenceNumber) {
  lpaLogMessage(LPA_LOG_DEB, "++ lpaManagerClearProfileNotification(sequenceNumber=%d)", sequenceNumber);
  RawDataObject* request = SequenceRequest(0xBF30, false, sequenceNumber);
  if (!request) {
    lpaLogMessage(LPA_LOG_ERR, "rawDataObjectRemoveNotificationFromList is NULL !");
    return false;
  }
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, g_notificationResponse, sizeof g_notificationResponse, &length);
  rawDataObject_free(request);
  if (!sent) return false;
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "++ _doExtractClearProfileNotificationResponse(...)");
  bool found = false;
  BerTLV* bf30 = length ? berTLV_extractTagUInt16(0xBF30, g_notificationResponse, length, &found) : nullptr;
  BerTLV* status = bf30 ? berTLV_extractTagUInt8(0x80, bf30->value, bf30->length, &found) : nullptr;
  // Stays at -1 when the result is absent or not exactly one byte long, which leads to the default
  // branch below. There -1 is logged as 0xff because of the mask.
  int value = -1;
  if (status && status->length == 1) value = status->value[0];
  berTLV_freeBerTLV(status);
  berTLV_freeBerTLV(bf30);
  lpaLogMessage(LPA_LOG_DEB, "-- lpaManagerClearProfileNotification() : deleteNotificationStatus = %d", value);
  switch (value) {
    case 0: return true;
    case 1: lpaSetLastErrorCode(LPA_ERROR_NOTIFICATION_NOTHING_TO_DELETE); return false;
    case 127: lpaSetLastErrorCode(LPA_ERROR_NOTIFICATION_UNDEFINED_ERROR); return false;
    default:
      lpaLogMessage(LPA_LOG_ERR, " -> Incorrect deleteNotificationStatus returned by the card : 0x%02x", value & 0xFF);
      lpaSetLastErrorCode(LPA_ERROR_NOTIFICATION_UNKNOWN_ERROR);
      return false;
  }
}

bool _copyNotificationListElement(const LpaNotificationInfo* from, LpaNotificationInfo* to) {
  if (!from || !to) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  std::memcpy(to, from, sizeof *to);
  return true;
}

// Bubble sort in place, ascending by sequence number, so that notifications are processed in that
// order. For 7, 3, 5 the first pass gives 3, 5, 7; the second compares only 3 and 5, swaps nothing
// and ends the sort. Equal numbers keep their order because of the <= test.
bool _sortNotificationList(LpaNotificationList* list) {
  if (list->count < 2) {
    lpaLogMessage(LPA_LOG_DEB, "_sortNotificationList(): Less than 2 elements reported in list, sorting is useless.");
    return true;
  }
  lpaLogMessage(LPA_LOG_DEB, "_sortNotificationList(): Start sorting notification list...");
  for (std::uint32_t pass = 0; pass + 1 < list->count; ++pass) {
    bool swapped = false;
    // Each pass moves the largest remaining number to the end, so the compared range shrinks by
    // one per pass. The early return for fewer than two entries and the pass bound keep this
    // unsigned subtraction above zero.
    for (std::uint32_t i = 0; i + 1 < list->count - pass; ++i) {
      if (list->entries[i].sequenceNumber <= list->entries[i + 1].sequenceNumber) continue;
      LpaNotificationInfo tmp;
      if (!_copyNotificationListElement(&list->entries[i], &tmp) ||
          !_copyNotificationListElement(&list->entries[i + 1], &list->entries[i]) ||
          !_copyNotificationListElement(&tmp, &list->entries[i + 1]))
        return false;
      swapped = true;
    }
    if (!swapped) break;
  }
  return true;
}

// Returns true once the list has been worked through, even if single notifications failed. Callers
// learn about those from the counters (first is the number listed, second the number delivered)
// and from the last error code, which holds the first error met.
bool lpaManagerSendPendingNotification(const LpaCallbacks* callbacks, LpaOperationCounters* counters) {
  lpaLogMessage(LPA_LOG_INF, "++ lpaManagerSendPendingNotification(...)");
  if (callbacks && callbacks->appEventExecutionErrorCallback) lpaManagerSetApplicationCallbacks(callbacks);
  // The returns below go through this lambda so that the application callbacks registered above do
  // not stay set after the call.
  const auto done = [&](bool result) {
    lpaManagerClearApplicationCallbacks();
    lpaLogMessage(LPA_LOG_INF, "-- lpaManagerSendPendingNotification()");
    return result;
  };
  if (!counters) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid parameter(s)!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return done(false);
  }
  counters->first = 0;
  counters->second = 0;
  Report(callbacks, "Read pending notifications...");
  LpaNotificationList list{};
  if (!lpaManagerGetProfileNotificationList(&list)) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to retrieve list of notifications!");
    Report(callbacks, "Failed to retrieve list of notifications");
    return done(false);
  }
  if (list.count == 0) {
    lpaLogMessage(LPA_LOG_INF, "No pending notification found");
    Report(callbacks, "No pending notification found");
    return done(true);
  }
  char text[160];
  lpaSnprintf(text, sizeof text, "<%d> pending notification(s) detected", static_cast<int>(list.listed));
  lpaLogMessage(LPA_LOG_INF, "%s", text);
  Report(callbacks, text);
  counters->first = list.listed;
  if (!_sortNotificationList(&list)) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to sort list of notifications");
    Report(callbacks, "Failed to sort list of notifications");
    lpaSetLastErrorCode(LPA_ERROR_PROCESSING_ERROR);
    return done(false);
  }
  RawDataObject* data = rawDataObject_allocate();
  if (!data) {
    lpaLogMessage(LPA_LOG_ERR, "Unable to allocate memory for ptrByteArrayNotificationData!");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return done(false);
  }
  std::int32_t firstError = 0;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const LpaNotificationInfo& n = list.entries[i];
    // A fresh object for each notification, since fetching appends and would otherwise join this
    // payload to the previous one.
    rawDataObject_free(data);
    data = rawDataObject_allocate();
    if (!data) break;
    lpaLogMessage(LPA_LOG_INF, "Processing notification #%d <%d>...", static_cast<int>(i + 1), n.sequenceNumber);
    lpaSnprintf(text, sizeof text, "Processing notification #%d <%d>", static_cast<int>(i + 1), n.sequenceNumber);
    Report(callbacks, text);
    bool retrieved = false;
    for (int attempt = 1; attempt <= kLpaChainedAttempts && !retrieved; ++attempt) {
      retrieved = _retrieveNotificationData(n.sequenceNumber, data);
      if (retrieved) break;
      const std::int32_t code = lpaGetErrorCodeNoClear();
      lpaLogMessage(LPA_LOG_DEB, "lpaGetErrorCodeNoClear(): ErrorCode=0x%06X", static_cast<unsigned>(code));
      if (code == SE_MEDIA_E_CHAINING_GET_RESPONSE && attempt < kLpaChainedAttempts) {
        lpaResetErrorCode();
        lpaLogMessage(LPA_LOG_WAR,
                      "lpaManagerSendPendingNotification: GetResponse chaining issue detected, try another time, nbExecGetResp = %d",
                      kLpaChainedAttempts - attempt);
      }
      // Drops whatever the failed attempt may have left, so the next one starts empty.
      rawDataObject_free(data);
      data = rawDataObject_allocate();
      if (!data) break;
    }
    bool delivered = false;
    if (retrieved && data) {
      lpaLogMessage(LPA_LOG_DEB, "_sendNotificationToServer(...) ...");
      // Base64 turns 3 bytes into 4 characters, rounded up, plus a terminator. Half as much again
      // plus 4 covers this even for tiny input: 1 byte needs 5 and gets 5, 4 bytes need 9 and get
      // 10, 100 bytes need 137 and get 154.
      const std::uint32_t capacity = data->size + data->size / 2 + 4;
      char* encoded = reinterpret_cast<char*>(LPA_ALLOC(capacity));
      std::uint32_t encodedLength = 0;
      if (!encoded) {
        lpaLogMessage(LPA_LOG_ERR, "Cannot allocate %d bytes for conversion buffer tmpInfo!", static_cast<int>(capacity));
      } else if (!base64Encode(data->data, data->size, encoded, &encodedLength, capacity)) {
        lpaLogMessage(LPA_LOG_ERR, "Cannot convert Notification data in Base64 !");
      } else {
        delivered = handleNotification(n.address, n.addressLength, encoded, callbacks);
        lpaLogMessage(delivered ? LPA_LOG_INF : LPA_LOG_ERR, "%s",
                      delivered ? "Success to send notification data to server!" : "Failed to send notification data to server!");
      }
      if (encoded) LPA_FREE(encoded);
      lpaLogMessage(LPA_LOG_DEB, "_sendNotificationToServer() return %s", delivered ? "true" : "false");
    }
    if (delivered) {
      // Clearing comes strictly after delivery, so a notification that could not be sent is not
      // removed from the card. A failed clear is only logged here; the notification still counts
      // as sent.
      if (lpaManagerClearProfileNotification(n.sequenceNumber))
        lpaLogMessage(LPA_LOG_INF, "Notification <%d> successfully cleared", n.sequenceNumber);
      else
        lpaLogMessage(LPA_LOG_WAR, "Failed to clear notification <%d>", n.sequenceNumber);
      ++counters->second;
      lpaSnprintf(text, sizeof text, "Notification <%d> successfully sent", n.sequenceNumber);
      lpaLogMessage(LPA_LOG_INF, "%s", text);
    } else {
      lpaSnprintf(text, sizeof text, "Failed to send notification <%d>", n.sequenceNumber);
      lpaLogMessage(LPA_LOG_WAR, "%s", text);
    }
    Report(callbacks, text);
    // The code is read and then reset for each notification, so one failure is not mistaken for an
    // error of the next. Only the first nonzero code is kept, to be restored after the loop.
    const std::int32_t code = lpaGetErrorCodeNoClear();
    lpaLogMessage(LPA_LOG_DEB, "lpaGetErrorCodeNoClear(): ErrorCode=0x%06X", static_cast<unsigned>(code));
    if (code != 0 && firstError == 0) {
      firstError = code;
      lpaLogMessage(LPA_LOG_DEB, "lpaManagerSendPendingNotification(): First encountered Error Code: 0x%06X",
                    static_cast<unsigned>(code));
    }
    lpaResetErrorCode();
  }
  rawDataObject_free(data);
  if (firstError) {
    lpaLogMessage(LPA_LOG_DEB, "lpaManagerSendPendingNotification(): Restore first Error Code encountered: 0x%06X",
                  static_cast<unsigned>(firstError));
    lpaSetLastErrorCode(firstError);
  }
  return done(true);
}
