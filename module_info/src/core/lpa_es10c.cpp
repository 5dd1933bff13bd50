/*
 * Lists the profiles on the card, reads its EID, and changes profiles by enabling, disabling,
 * deleting, renaming or resetting them. A command wraps its data in an outer tag, sends it through
 * STORE DATA, checks the status word and then decodes the TLV answer into a caller's record or a
 * result code. A full listing takes two exchanges: the first counts the profiles so that the
 * second can have a buffer of the right size. Listings use temporary heap buffers, while the other
 * commands share one static buffer. The last-error code is shared state too: retries are decided
 * from it, so it has to be reset between attempts.
 */
#include "core/lpa_es10c.h"

#include <cstring>

#include "core/apdu_storedata.h"
#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "core/lpa_manager.h"
#include "core/lpa_memory.h"
#include "core/lpa_parameters.h"

namespace {

// A tag list under 5C that asks for 5A alone. One short field per profile is enough for counting
// and keeps the answer small.
const std::uint8_t kCountTags[] = {0x5C, 0x01, 0x5A};
// The length byte counts bytes and not tags: 5A, 9F70, 95 and 92 are four tags but five bytes, as
// 9F70 takes two.
const std::uint8_t kFullTags[] = {0x5C, 0x05, 0x5A, 0x9F, 0x70, 0x95, 0x92};
// Differs from the full list in the last tag: 99, the policy rules, takes the place of 92, the
// profile name.
const std::uint8_t kCompactTags[] = {0x5C, 0x05, 0x5A, 0x9F, 0x70, 0x95, 0x99};
// The same bytes as kCountTags, but sent inside BF3E, where the answer's 5A holds the EID.
const std::uint8_t kEidTags[] = {0x5C, 0x01, 0x5A};
// These two sizes are the strides through list->entries, an untyped array. The compact flag passed
// along must match the type that the array was allocated for.
constexpr std::uint32_t kFullEntrySize = sizeof(LpaProfileInfo);
constexpr std::uint32_t kCompactEntrySize = sizeof(LpaProfileRuleInfo);
// Room for one E3 entry in a compact answer. With a 10-byte ICCID and two bytes of rules, the
// entry takes 2 + 12 + 4 + 3 + 4 = 25 bytes.
constexpr std::uint32_t kCompactResponsePerProfile = 30;

// Shared by the EID, reset, profile operation and nickname commands. Each overwrites it, so a
// result must be decoded before the next command is sent.
std::uint8_t g_response[kLpaSharedResponseSize];

// 0x9000 and every 0x91xx count as success: 0x9110 passes, 0x6985 does not.
bool IsSuccess(std::uint16_t sw) { return sw == 0x9000 || (sw & 0xFF00) == 0x9100; }

// Returning false lets a caller record the code and leave in one statement.
bool Fail(std::int32_t code) {
  lpaSetLastErrorCode(code);
  return false;
}

// Sends the request (tag around value) and gives the status word and data.
bool Send(std::uint16_t tag, const std::uint8_t* value, std::uint32_t length, std::uint16_t* sw, std::uint8_t* response,
          std::uint32_t capacity, std::uint32_t* responseLength) {
  // The builder takes the length before the bytes. When it fails, the status word is left
  // unwritten, so callers set it to zero beforehand.
  RawDataObject* request = berTLV_createAndBuildRawDataObject(tag, length, value);
  if (!request) return false;
  *responseLength = 0;
  const bool ok = buildAndSendStoreDataCase4(request, sw, response, capacity, responseLength);
  rawDataObject_free(request);
  return ok;
}

// Copies a TLV value into a fixed array whose size N comes from the array's type. An empty value
// or one longer than N is refused as a whole, not cut short, and leaves the field and its length
// as they were.
template <std::size_t N>
bool Store(std::uint8_t (&field)[N], std::uint32_t& length, const BerTLV* tlv) {
  if (!tlv->value || tlv->length == 0 || tlv->length > N) return false;
  std::memcpy(field, tlv->value, tlv->length);
  length = tlv->length;
  return true;
}

// The one-byte result under 80 inside the response's outer tag; -1 when it
// is missing or not one byte.
int ResultByte(std::uint16_t outer, const std::uint8_t* data, std::uint32_t length) {
  bool found = false;
  BerTLV* top = berTLV_extractTagUInt16(outer, data, length, &found);
  if (!top) return -1;
  BerTLV* result = berTLV_extractTagUInt8(0x80, top->value, top->length, &found);
  // The outer object goes before the inner one is read, so this depends on the extracted TLV
  // having its own bytes. Later code here that frees the outer object early has the same need.
  berTLV_freeBerTLV(top);
  // Returning an int keeps -1 apart from the real results, which lie between 0 and 255.
  const int value = result && result->value && result->length == 1 ? result->value[0] : -1;
  berTLV_freeBerTLV(result);
  return value;
}

// Counts the profiles and repeats the request after a chaining error, up to kLpaChainedAttempts
// times. The listing flag changes just the name shown in the log.
bool CountWithRetry(std::uint32_t* count, bool listing) {
  bool ok = false;
  for (int attempt = 1; attempt <= kLpaChainedAttempts; ++attempt) {
    ok = lpaManagerES10c_GetProfilesNumber(count);
    // The last-error code decides on a retry, not the return value. On the final attempt the loop
    // ends before the reset, so the caller can still see that chaining was the cause.
    if (lpaGetErrorCodeNoClear() != SE_MEDIA_E_CHAINING_GET_RESPONSE || attempt == kLpaChainedAttempts) break;
    lpaResetErrorCode();
    lpaLogMessage(LPA_LOG_WAR, "%s: GetResponse chaining issue detected, try another time, nbExecGetResp = %d",
                  listing ? "lpaManagerGetProfilesInfo" : "lpaManagerGetProfilesNumber", kLpaChainedAttempts - attempt);
  }
  return ok;
}

}  // namespace

// Fills one record from the content of an E3 entry. The compact flag says which type entry points
// to and must be right, because the whole record is cleared through that type. True means that the
// entry could be parsed, not that every field was present.
bool _updateProfileInfoFromBerTLV(void* entry, const BerTLV* e3, bool compact) {
  LpaProfileInfo* full = compact ? nullptr : static_cast<LpaProfileInfo*>(entry);
  LpaProfileRuleInfo* rule = compact ? static_cast<LpaProfileRuleInfo*>(entry) : nullptr;
  if (compact) {
    std::memset(rule, 0, sizeof *rule);
  } else {
    std::memset(full, 0, sizeof *full);
    // The record is already zero when this check fails, so a refused profile leaves an empty
    // record and no remains of an older one.
    if (!e3 || !e3->value || e3->length > kLpaProfileRawMax) {
      lpaLogMessage(LPA_LOG_ERR, "_updateProfileInfoFromBerTLV() - Profile raw data size too big (%u vs %u max) or profile raw data = NULL !",
                    e3 ? e3->length : 0, kLpaProfileRawMax);
      return false;
    }
    // Full records also keep the undecoded bytes of the entry, so tags that are not stored in a
    // field below remain available.
    std::memcpy(full->rawData, e3->value, e3->length);
    full->rawDataLength = e3->length;
  }
  // This matters for compact records, as the full branch has already refused a null entry or
  // value.
  if (!e3 || !e3->value) return false;
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(e3->value, e3->length, &count);
  lpaLogMessage(LPA_LOG_DEB, "countTLVFound : %d", count);
  if (!list) {
    lpaLogMessage(LPA_LOG_ERR, "_updateProfileInfoFromBerTLV() - BerTLV list NULL !");
    return false;
  }
  int index = 0;
  for (BerTLVListNode* n = list; n; n = n->next, ++index) {
    const BerTLV* t = n->tlv;
    lpaLogMessage(LPA_LOG_DEB, "IDX[%d] TLV tag<%04x> (%d bytes) => %s", index, t->tag, static_cast<int>(t->length), "...");
    switch (t->tag) {
      // The result of Store is ignored on purpose in this switch: an oversized or empty field
      // stays at length 0 while the rest of the profile is still used.
      case 0x5A: compact ? Store(rule->iccid, rule->iccidLength, t) : Store(full->iccid, full->iccidLength, t); break;
      case 0x9F70: compact ? Store(rule->state, rule->stateLength, t) : Store(full->state, full->stateLength, t); break;
      case 0x95: compact ? Store(rule->profileClass, rule->profileClassLength, t) : Store(full->profileClass, full->profileClassLength, t); break;
      // Compact records do not take this tag, and kCompactTags does not ask for it, so its arrival
      // is just logged. The same goes for 91 to 94.
      case 0x90:
        if (compact) lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x90 \"nickname\" detected on profile info request for PPR. Shall not happen.");
        else Store(full->nickname, full->nicknameLength, t);
        break;
      case 0x91:
        if (compact) lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x91 \"serviceProviderName\" detected on profile info request for PPR. Shall not happen.");
        else Store(full->serviceProviderName, full->serviceProviderNameLength, t);
        break;
      case 0x92:
        if (compact) lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x92 \"profileName\" detected on profile info request for PPR. Shall not happen.");
        else Store(full->profileName, full->profileNameLength, t);
        break;
      case 0x93:
        if (compact) lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x93 \"iconType\" detected on profile info request for PPR. Shall not happen.");
        else Store(full->iconType, full->iconTypeLength, t);
        break;
      case 0x94:
        if (compact) lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x94 \"icon\" detected on profile info request for PPR. Shall not happen.");
        else Store(full->icon, full->iconLength, t);
        break;
      // The reverse case: only compact records take the policy rules, so in a full listing the tag
      // is logged and skipped.
      case 0x99:
        if (compact) Store(rule->policyRules, rule->policyRulesLength, t);
        else lpaLogMessage(LPA_LOG_WAR, "WARNING! Tag 0x99 \"profilePolicyRules\" detected on normal profile info request. Shall not happen.");
        break;
      // Accepted without a warning and not stored.
      case 0x4F:
        break;
      default:
        lpaLogMessage(LPA_LOG_WAR, "WARNING! Unattended Tag 0x%X detected in profile info. Ignoring it.", t->tag);
    }
  }
  berTLV_freeBerTLVList(list);
  return true;
}

// Walks BF2D, then A0, then the E3 entries. With store false it just counts, and list needs no
// array; with store true it also fills records. The reported field counts the E3 entries seen and
// filled the records used, so reported above filled means that the array was too small.
bool _extractDataFromGetProfileInfoRawData(LpaProfileInfoList* list, const std::uint8_t* data, std::uint32_t length, bool store,
                                           bool compact) {
  bool found = false;
  BerTLV* top = berTLV_extractTagUInt16(0xBF2D, data, length, &found);
  if (!top) {
    lpaLogMessage(LPA_LOG_ERR, "Tag <BF2D> not found !");
    return false;
  }
  lpaLogHexDumpDebug("Tag <BF2D> found", ">>", top->value, top->length);
  BerTLV* a0 = berTLV_extractTagUInt8(0xA0, top->value, top->length, &found);
  berTLV_freeBerTLV(top);
  if (!a0) {
    lpaLogMessage(LPA_LOG_ERR, "Tag <A0> not found !");
    return false;
  }
  std::uint8_t count = 0;
  BerTLVListNode* entries = a0->value ? berTLV_extractList(a0->value, a0->length, &count) : nullptr;
  berTLV_freeBerTLV(a0);
  // An empty A0 is not an error: the loop below does not run, and the function returns true with
  // no profile added.
  if (!entries) lpaLogMessage(LPA_LOG_DEB, "No BerTLV inside tag <A0> !");
  else if (count == 0) lpaLogMessage(LPA_LOG_DEB, "TLV count inside tag <A0> <= 0 !");
  const std::uint32_t entrySize = compact ? kCompactEntrySize : kFullEntrySize;
  for (BerTLVListNode* n = entries; n; n = n->next) {
    if (!n->tlv || n->tlv->tag != 0xE3) {
      lpaLogMessage(LPA_LOG_DEB, "Current BerTLV NULL or Tag not equal 0xE3, jumping on next");
      continue;
    }
    if (store) {
      // Entries beyond the capacity are counted but not written. With room for two records and
      // three E3 entries, filled ends at 2 and reported at 3.
      if (list->filled < list->capacity) {
        // The array is untyped, so the position is computed in bytes. The multiplication is done
        // in size_t rather than in 32 bits.
        void* entry = static_cast<std::uint8_t*>(list->entries) + std::size_t{list->filled} * entrySize;
        if (!_updateProfileInfoFromBerTLV(entry, n->tlv, compact))
          lpaLogMessage(LPA_LOG_WAR, "WARNING: Invalid data detected for profile #%u !", list->filled);
        // A record that could not be parsed still uses up its place, so the stored records keep
        // the order of the card's entries.
        ++list->filled;
      } else {
        lpaLogMessage(LPA_LOG_WAR, "WARNING: Number of profiles found (%d) exceeds maximum allowed (%d)! Profile not stored.",
                      static_cast<int>(list->reported + 1), static_cast<int>(list->capacity));
      }
    }
    // Outside the store branch, so counting works the same in both modes.
    ++list->reported;
  }
  berTLV_freeBerTLVList(entries);
  return true;
}

// Makes one attempt at counting, without a retry. The count is set to zero before the exchange and
// is replaced only on success.
bool lpaManagerES10c_GetProfilesNumber(std::uint32_t* count) {
  if (!count) return Fail(LPA_ERROR_INVALID_PARAMETER);
  *count = 0;
  std::uint8_t* response = LPA_ALLOC(kLpaCountResponseSize);
  if (!response) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot allocate response buffer for GetProfileNumber eUICC response! Needed %d bytes",
                  static_cast<int>(kLpaCountResponseSize));
    return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  }
  lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetProfilesNumber) ...");
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  bool ok = false;
  if (!Send(0xBF2D, kCountTags, sizeof kCountTags, &sw, response, kLpaCountResponseSize, &length)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_PROFILES_INFO_EXCHANGE);
  } else if (!IsSuccess(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
  } else if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available!");
  } else {
    // A list without storage: its capacity is 0 and its array null, which is fine because store is
    // false in the call below.
    LpaProfileInfoList counted = {0, 0, 0, nullptr};
    if (!_extractDataFromGetProfileInfoRawData(&counted, response, length, false, false)) {
      lpaLogMessage(LPA_LOG_ERR, "Profile data extraction cannot be performed!");
      lpaSetLastErrorCode(LPA_ERROR_LOCAL_PROFILE_UNABLE_TO_EXTRACT_DATA);
    } else {
      *count = counted.reported;
      lpaLogMessage(LPA_LOG_INF, "lpaManagerES10c_GetProfilesNumber: Found %d profile(s)", static_cast<int>(*count));
      ok = true;
    }
  }
  // The failure branches set a code instead of returning, so this one release serves every path
  // after the allocation.
  LPA_FREE(response);
  return ok;
}

// The entry point with retries; lpaManagerES10c_GetProfilesNumber is the single attempt behind it.
bool lpaManagerGetProfilesNumber(std::uint32_t* count) { return CountWithRetry(count, false); }

namespace {

// Sends one listing request and decodes the answer into the list, whose array must already exist.
// The entries argument sets just the size of the receive buffer; the limit on stored records is
// list->capacity.
bool FetchList(LpaProfileInfoList* list, bool compact, std::uint32_t entries) {
  // Computed in 64 bits so that a large count cannot wrap. Two compact profiles give 2 * 30 + 10 =
  // 70 bytes. The extra ten cover the outer headers: with two-byte lengths, BF2D takes five bytes
  // and A0 four.
  const std::uint64_t wanted = std::uint64_t{entries} * (compact ? kCompactResponsePerProfile : kLpaProfileRawMax) + 10;
  // Must come before the narrowing below, which would otherwise cut a large size down to a small
  // buffer.
  if (wanted > UINT32_MAX - 32) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  const std::uint32_t size = static_cast<std::uint32_t>(wanted);
  std::uint8_t* response = LPA_ALLOC(size);
  if (!response) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot allocate response buffer for GetProfileInfo eUICC response! Needed %d bytes", static_cast<int>(size));
    return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  }
  lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetProfilesInfo) ...");
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  bool ok = false;
  const std::uint8_t* tags = compact ? kCompactTags : kFullTags;
  // The sizes are taken from the arrays themselves, since sizeof tags would give the size of a
  // pointer.
  if (!Send(0xBF2D, tags, compact ? sizeof kCompactTags : sizeof kFullTags, &sw, response, size, &length)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_PROFILES_INFO_EXCHANGE);
  } else if (!IsSuccess(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
  } else if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available!");
  } else if (!_extractDataFromGetProfileInfoRawData(list, response, length, true, compact)) {
    lpaLogMessage(LPA_LOG_ERR, "Profile data extraction cannot be performed!");
    lpaSetLastErrorCode(LPA_ERROR_LOCAL_PROFILE_UNABLE_TO_EXTRACT_DATA);
  } else {
    ok = true;
  }
  LPA_FREE(response);
  return ok;
}

}  // namespace

// Counts the profiles, then fetches them. In full mode the caller supplies the array and its
// capacity. In compact mode this function allocates an array of the right size, and the caller
// becomes its owner.
bool lpaManagerES10c_GetProfilesInfo(LpaProfileInfoList* list, bool* retryAllowed, bool compact) {
  if (!list || !retryAllowed || (!compact && (!list->entries || list->capacity == 0))) return Fail(LPA_ERROR_INVALID_PARAMETER);
  list->filled = 0;
  list->reported = 0;
  if (compact) {
    // The old array is released here, so in compact mode entries must be null or come from
    // LPA_ALLOC.
    if (list->entries) LPA_FREE(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
  } else {
    std::memset(list->entries, 0, std::size_t{list->capacity} * kFullEntrySize);
  }
  std::uint32_t count = 0;
  const bool counted = CountWithRetry(&count, true);
  *retryAllowed = lpaGetErrorCodeNoClear() != SE_MEDIA_E_CHAINING_GET_RESPONSE;
  if (!counted) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to retrieve number of profiles stored in card! GetProfileInfo aborted.");
    return Fail(LPA_ERROR_LOCAL_PROFILE_UNABLE_TO_EXTRACT_DATA);
  }
  // With nothing to fetch, the second exchange is skipped and the call succeeds with an empty
  // list; in compact mode entries stays null.
  if (count == 0) {
    lpaLogMessage(LPA_LOG_INF, "No profiles found in card. GetProfileInfo \"Full Profile\" request is bypassed");
    return true;
  }
  if (compact) {
    list->entries = LPA_ALLOC(std::size_t{count} * kCompactEntrySize);
    if (!list->entries) {
      lpaLogMessage(LPA_LOG_ERR, "Cannot allocate memory area for profileInfoList data! (PPR management) Needed %d bytes",
                    static_cast<int>(count * kCompactEntrySize));
      return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
    }
    std::memset(list->entries, 0, std::size_t{count} * kCompactEntrySize);
    // The capacity is the number just counted, so the second answer cannot write beyond the array
    // even if it lists more profiles.
    list->capacity = count;
  }
  // The buffer is sized by the card's count, not by the caller's capacity, because the answer
  // carries all profiles even when some will not fit into the array.
  const bool ok = FetchList(list, compact, count);
  // The new array is released just for this error. After another failure it stays in the list, and
  // the caller has to free it.
  if (!ok && compact && lpaGetErrorCodeNoClear() == LPA_ERROR_INSUFFICIENT_BUFFER) {
    LPA_FREE(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
  }
  return ok;
}

// Fetches compact records in one exchange, without counting first. The caller supplies the array,
// sized for LpaProfileRuleInfo records, and its capacity also sets the size of the receive buffer.
bool lpaManagerES10c_GetProfilesInfoCompact(LpaProfileInfoList* list, bool* retryAllowed) {
  if (!list || !retryAllowed || (!list->entries && list->capacity != 0)) return Fail(LPA_ERROR_INVALID_PARAMETER);
  *retryAllowed = true;
  list->filled = 0;
  list->reported = 0;
  // With no room for a record there is nothing to ask for, so the call succeeds without contacting
  // the card. This is also the one case where entries may be null.
  if (list->capacity == 0) return true;
  std::memset(list->entries, 0, std::size_t{list->capacity} * kCompactEntrySize);
  const bool ok = FetchList(list, true, list->capacity);
  *retryAllowed = lpaGetErrorCodeNoClear() != SE_MEDIA_E_CHAINING_GET_RESPONSE;
  return ok;
}

bool lpaManagerES10c_GetEID(LpaEid* eid) {
  if (!eid) return Fail(LPA_ERROR_INVALID_PARAMETER);
  // Cleared first, so the length stays 0 on every path that copies no EID.
  eid->length = 0;
  lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetEID) ...");
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  if (!Send(0xBF3E, kEidTags, sizeof kEidTags, &sw, g_response, sizeof g_response, &length)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EID_EXCHANGE);
  } else if (!IsSuccess(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
  } else if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available !");
  } else {
    bool found = false;
    BerTLV* top = berTLV_extractTagUInt16(0xBF3E, g_response, length, &found);
    if (!top) {
      lpaSetLastErrorCode(LPA_ERROR_LOCAL_PROFILE_UNABLE_TO_EXTRACT_DATA);
    } else {
      BerTLV* value = berTLV_extractTagUInt8(0x5A, top->value, top->length, &found);
      // The size is checked before the copy, and an EID that is too long is refused instead of
      // being cut.
      if (value && value->length > sizeof eid->eid) {
        lpaLogMessage(LPA_LOG_ERR, "Buffer too small for copying raw data !");
        lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
      } else if (value && value->value) {
        std::memcpy(eid->eid, value->value, value->length);
        eid->length = value->length;
      }
      berTLV_freeBerTLV(value);
      berTLV_freeBerTLV(top);
    }
  }
  // The outcome is read from the last-error code and not from a local flag, so that code must be
  // clear when the call starts.
  return lpaGetErrorCodeNoClear() == 0;
}

// Resets the card's memory as chosen by exactly two option bytes, which are passed on unchanged.
// The request is BF34 04 82 02 followed by those bytes.
bool lpaManagerES10c_MemoryReset(const std::uint8_t* options, std::uint32_t length) {
  if (!options || length != 2) return Fail(LPA_ERROR_INVALID_PARAMETER);
  lpaLogMessage(LPA_LOG_DEB, "Creating rawDataMemoryResetParameterTag object ...");
  RawDataObject* inner = berTLV_createAndBuildRawDataObject(0x82, length, options);
  if (!inner) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  std::uint16_t sw = 0;
  std::uint32_t got = 0;
  const bool sent = Send(0xBF34, inner->data, inner->size, &sw, g_response, sizeof g_response, &got);
  rawDataObject_free(inner);
  if (!sent) return Fail(LPA_ERROR_INVALID_MEMORY_RESET_EXCHANGE);
  if (!IsSuccess(sw)) return Fail(LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE);
  // A good status word with no data counts as success here, unlike in the profile operations and
  // the nickname command, where an empty answer is an error.
  if (got == 0) return true;
  const int result = ResultByte(0xBF34, g_response, got);
  switch (result) {
    case 0: return true;
    case 1: return Fail(LPA_ERROR_LOCAL_PROFILE_NOTHING_TO_DELETE);
    case 5: return Fail(LPA_ERROR_LOCAL_PROFILE_CAT_BUSY);
    case 127: return Fail(LPA_ERROR_LOCAL_PROFILE_UNDEFINED_ERROR);
    // Covers -1, for a missing or malformed result, as well as unlisted values; the message
    // differs but the error code is the same.
    default:
      if (result < 0) lpaLogMessage(LPA_LOG_ERR, "BerTLV attribute Value NULL ot length not equal 1 !");
      else lpaLogMessage(LPA_LOG_ERR, " -> Incorrect memoryResetStatus returned by the card : 0x%02x", result);
      return Fail(LPA_ERROR_LOCAL_PROFILE_UNKNOWN_ERROR);
  }
}

// The operation value is itself the outer tag: it is sent as the request's tag and looked for
// again in the answer. It also decides the layout of the request and the meaning of some result
// codes.
bool _doProfileOperationByIccid(std::uint16_t operation, const std::uint8_t* iccid, std::uint32_t iccidLength) {
  if (!iccid || iccidLength == 0) return Fail(LPA_ERROR_INVALID_PARAMETER);
  lpaLogMessage(LPA_LOG_DEB, "Creating ICCID BerTLV ...");
  RawDataObject* value = berTLV_createAndBuildRawDataObject(0x5A, iccidLength, iccid);
  if (!value) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  // Delete sends the bare ICCID TLV; the other operations put it inside A0 and add a refresh flag.
  // With a 10-byte ICCID, 5A takes 12 bytes, A0 makes that 14, and the flag brings it to 17.
  if (operation != LPA_PROFILE_DELETE) {
    RawDataObject* wrapped = berTLV_createAndBuildRawDataObject(0xA0, value->size, value->data);
    rawDataObject_free(value);
    value = wrapped;
    // A BER boolean: FF for true, 00 for false. It is appended after A0 and not inside it.
    const std::uint8_t flag = lpaParameterRefreshFlag() ? 0xFF : 0x00;
    lpaLogMessage(LPA_LOG_DEB, "Append Refreshflag with value 0x%02X", flag);
    const std::uint8_t refresh[3] = {0x81, 0x01, flag};
    // The null test also covers a failed wrap, since value was replaced without a check above.
    if (!value || !rawDataObject_appendRawDataArray(value, refresh, sizeof refresh)) {
      rawDataObject_free(value);
      return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
    }
  }
  lpaLogMessage(LPA_LOG_DEB, "Creating DGI BerTLV ...");
  std::uint16_t sw = 0;
  std::uint32_t got = 0;
  const bool sent = Send(operation, value->data, value->size, &sw, g_response, sizeof g_response, &got);
  rawDataObject_free(value);
  if (!sent) return Fail(LPA_ERROR_LOCAL_PROFILE_INVALID_DATA_EXCHANGE);
  if (!IsSuccess(sw)) return Fail(LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE);
  if (got == 0) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect parameter(s)!");
    return Fail(LPA_ERROR_INVALID_PARAMETER);
  }
  const int result = ResultByte(operation, g_response, got);
  const char* what = operation == LPA_PROFILE_ENABLE ? "enableResult:%d" : operation == LPA_PROFILE_DISABLE ? "disableResult:%d" : "deleteResult:%d";
  lpaLogMessage(LPA_LOG_INF, what, result);
  // The fallback code, kept for -1, for unlisted results and for results that do not apply to the
  // operation.
  std::int32_t code = LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE;
  switch (result) {
    case 0: return true;
    case 1: code = LPA_ERROR_LOCAL_PROFILE_ICCID_OR_AID_NOT_FOUND; break;
    // Result 2 means that the profile was in the wrong state, and which state was needed depends
    // on the operation: disabling needs an enabled profile, enabling and deleting a disabled one.
    case 2: code = operation == LPA_PROFILE_DISABLE ? LPA_ERROR_LOCAL_PROFILE_NOT_IN_ENABLE_STATE : LPA_ERROR_LOCAL_PROFILE_NOT_IN_DISABLE_STATE; break;
    case 3: code = LPA_ERROR_LOCAL_PROFILE_DISALLOWED_BY_POLICY; break;
    // Result 4 has its own code just for enabling, and 5 just for enabling and disabling. For the
    // remaining operations the fallback code stands.
    case 4: if (operation == LPA_PROFILE_ENABLE) code = LPA_ERROR_LOCAL_PROFILE_WRONG_PROFILE_REENABLING; break;
    case 5: if (operation != LPA_PROFILE_DELETE) code = LPA_ERROR_LOCAL_PROFILE_CAT_BUSY; break;
    case 127: code = LPA_ERROR_LOCAL_PROFILE_UNDEFINED_ERROR; break;
    default: break;
  }
  return Fail(code);
}

// Sets the nickname of the profile with this ICCID. The name may have up to 64 bytes; a length of
// 0 is accepted as long as the pointer is not null, while the ICCID must not be empty.
bool lpaManagerES10c_SetNickname(const std::uint8_t* iccid, std::uint32_t iccidLength, const std::uint8_t* nickname,
                                 std::uint32_t nicknameLength) {
  if (!iccid || iccidLength == 0 || !nickname || nicknameLength > 64) {
    lpaLogMessage(LPA_LOG_ERR, "lpaManagerES10c_SetNickname: Incorrect parameters(s)");
    return Fail(LPA_ERROR_INVALID_PARAMETER);
  }
  lpaLogMessage(LPA_LOG_DEB, "Creating ICCID and Nickname BerTLV ...");
  RawDataObject* value = berTLV_createAndBuildRawDataObject(0x5A, iccidLength, iccid);
  RawDataObject* name = berTLV_createAndBuildRawDataObject(0x90, nicknameLength, nickname);
  // The ICCID has to come before the name. A 10-byte ICCID and a 4-byte name give 12 + 6 = 18
  // bytes, sent after BF29 12. A failure of either part or of the join ends in the one check on
  // body.
  RawDataObject* body = value && name ? rawDataObject_concat(value, name) : nullptr;
  rawDataObject_free(value);
  rawDataObject_free(name);
  if (!body) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  std::uint16_t sw = 0;
  std::uint32_t got = 0;
  const bool sent = Send(0xBF29, body->data, body->size, &sw, g_response, sizeof g_response, &got);
  rawDataObject_free(body);
  if (!sent) return Fail(LPA_ERROR_LOCAL_PROFILE_INVALID_DATA_EXCHANGE);
  if (!IsSuccess(sw)) return Fail(LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE);
  if (got == 0) return Fail(LPA_ERROR_INVALID_PARAMETER);
  const int result = ResultByte(0xBF29, g_response, got);
  lpaLogMessage(LPA_LOG_INF, "setNicknameResult:%d", result);
  if (result == 0) return true;
  // A missing or malformed result arrives as -1 and falls through to the last code, together with
  // values other than 1 and 127.
  return Fail(result == 1 ? LPA_ERROR_LOCAL_PROFILE_ICCID_OR_AID_NOT_FOUND
                          : result == 127 ? LPA_ERROR_LOCAL_PROFILE_UNDEFINED_ERROR : LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE);
}
