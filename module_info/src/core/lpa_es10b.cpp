// The ES10a and ES10b session commands of the assistant.
#include "core/lpa_es10b.h"

#include <cstring>

#include "core/apdu_storedata.h"
#include "core/bertlv_object.h"
#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "core/lpa_rsp_errors.h"
#include "core/lpa_utils.h"

namespace {

// The two shared card response buffers.
std::uint8_t g_response[kLpaCardResponseBuffer];
// The address read receives here and not in g_response, so fetching addresses leaves the response
// of the last other command as it was. Both buffers are overwritten by the next command that uses
// them, which is why results are copied out before a function returns.
std::uint8_t g_addressResponse[kLpaCardResponseBuffer];

// Accepts 0x9000 and the whole 0x91xx range, where the low byte varies: 0x910B & 0xFF00 gives
// 0x9100 and passes, while 0x6A88 gives 0x6A00 and fails.
bool GoodSw(std::uint16_t sw) { return sw == 0x9000 || (sw & 0xFF00) == 0x9100; }

// Sends a request given as bytes; the response length, the status word.
bool Send(const std::uint8_t* request, std::uint32_t size, std::uint8_t* response, std::uint32_t capacity,
          std::uint16_t* sw, std::uint32_t* length) {
  // The request object lives just for this exchange and is freed whatever the outcome. If it
  // cannot be created, the outputs are not written, so callers start both at zero.
  RawDataObject* raw = rawDataObject_create(request, size);
  if (!raw) return false;
  *length = 0;
  *sw = 0;
  // True is not yet success: the callers still have to check the status word and then the length
  // before they read the response.
  const bool ok = buildAndSendStoreDataCase4(raw, sw, response, capacity, length);
  rawDataObject_free(raw);
  return ok;
}

// A TLV of `bytes` as a raw object, or null.
RawDataObject* Wrap(std::uint16_t tag, const std::uint8_t* bytes, std::uint32_t size) {
  // The caller owns the result and must free it. Nested requests are built from the inside out, by
  // wrapping the data and size of one result in the next tag.
  return berTLV_createAndBuildRawDataObject(tag, size, bytes);
}

// Whether a response is `tag` holding exactly one TLV, and that TLV A0.
bool SingleOkInside(const std::uint8_t* response, std::uint32_t length, std::uint16_t tag, const char* tagName,
                    const char* okName, const char* errorName) {
  bool found = false;
  // Finds the outer TLV within the received length. From here on both this object and the list
  // below belong to the function, so the later branches set a flag instead of returning early.
  BerTLV* top = berTLV_extractTagUInt16(tag, response, length, &found);
  if (!top) {
    lpaLogMessage(LPA_LOG_ERR, "Tag %s not found !", tagName);
    return false;
  }
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(top->value, top->length, &count);
  lpaLogMessage(LPA_LOG_DEB, "%d tag present inside %s", count, tagName);
  bool ok = false;
  // The null test on the list comes first in this chain, so the later branches can read its first
  // node. Two TLVs are refused even if the first one is A0.
  if (count != 1 || !list) {
    lpaLogMessage(LPA_LOG_ERR, "Only one tag must be present inside %s !", tagName);
  } else if (list->tlv->tag == 0xA0) {
    lpaLogMessage(LPA_LOG_INF, "%s detected", okName);
    ok = true;
  } else if (list->tlv->tag == 0xA1) {
    // A1 is the card's error answer. It is logged and the result stays false; no last-error code
    // is set here.
    lpaLogMessage(LPA_LOG_ERR, "%s detected", errorName);
  } else {
    // The third character of the tag name picks the wording: "BF38" has '3' and gives
    // authenticateResponse, "BF21" has '2' and gives downloadResponse.
    lpaLogMessage(LPA_LOG_ERR, "Invalid %s Tag !", tagName[2] == '3' ? "authenticateResponse" : "downloadResponse");
  }
  berTLV_freeBerTLVList(list);
  berTLV_freeBerTLV(top);
  return ok;
}

// The server data joined in order, each field required.
RawDataObject* Join(const LpaBuffer* const* fields, int n, std::uint32_t maximum) {
  // The fields are appended byte for byte with no tag or length added, so each must already be a
  // complete TLV. The caller owns the returned object.
  RawDataObject* joined = rawDataObject_allocate();
  if (!joined) return nullptr;
  for (int i = 0; i < n; ++i) {
    // A missing or empty field ends the join, and the partly built object is freed. The caller
    // sees just null and cannot tell which field was at fault.
    if (!fields[i]->val || fields[i]->len == 0 ||
        !rawDataObject_appendRawDataArray(joined, fields[i]->val, fields[i]->len)) {
      rawDataObject_free(joined);
      return nullptr;
    }
  }
  // The limit is inclusive and is tested on the total: with 4500, a joined size of 4500 passes and
  // 4501 is refused.
  if (joined->size > maximum) {
    rawDataObject_free(joined);
    return nullptr;
  }
  return joined;
}

}  // namespace

// Frees both halves but not the pair itself, which stays with the caller. Setting the pointers to
// null allows the pair to be filled or freed again without releasing the same objects twice.
void lpaFreeHexBase64Pair(HexBase64Pair* pair) {
  if (!pair) return;
  rawDataObject_free(pair->raw);
  rawDataObject_free(pair->base64);
  pair->raw = nullptr;
  pair->base64 = nullptr;
}

// Allows 0 to 5 and 127, so 6 and 126 are refused. Every allowed value fits in one byte, which the
// cast in lpaManagerES10b_CancelSession depends on.
bool lpaIsCancelReasonValid(std::int32_t reason) { return (reason >= 0 && reason <= 5) || reason == 127; }

// Replaces the contents of the pair with the bytes and their Base64 text. A failure in the
// parameter checks or in the text allocation leaves the old contents in place; a later failure
// leaves the pair empty. The pair must hold null or owned objects on entry, because the old ones
// are freed.
bool _storeHexBase64StructureRawDataPair(HexBase64Pair* pair, const std::uint8_t* bytes, std::uint32_t size,
                                         std::uint32_t maximum) {
  lpaLogMessage(LPA_LOG_DEB, "_storeHexBase64StructureRawDataPair()...");
  if (!pair || !bytes) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid NULL parameter !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  if (size == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No raw / hex data available or size <= 0!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  // The maximum itself is accepted: with kLpaPairSmall, 384 bytes pass and 385 do not.
  if (size > maximum) {
    lpaLogMessage(LPA_LOG_ERR, "Raw / hex data given size out of bounds: %d requested, %d maximum allowed!",
                  static_cast<int>(size), static_cast<int>(maximum));
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // Base64 turns each started group of three bytes into four characters, and one more byte holds
  // the terminator. For 16 bytes: (16 + 2) / 3 = 6 groups, 24 characters, capacity 25.
  const std::uint32_t capacity = (size + 2) / 3 * 4 + 1;
  char* text = reinterpret_cast<char*>(LPA_ALLOC(capacity));
  if (!text) {
    lpaLogMessage(LPA_LOG_ERR, "Not enough memory for Base 64 conversion buffer !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // The old objects go only after the checks and the text allocation have succeeded. The input
  // must not point into this pair, since it is read again below, after this release.
  lpaFreeHexBase64Pair(pair);
  bool ok = true;
  std::uint32_t textLength = 0;
  pair->raw = rawDataObject_create(bytes, size);
  if (!pair->raw) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to create Raw Data hex element !");
    ok = false;
  } else if (!base64Encode(bytes, size, text, &textLength, capacity)) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot convert hex element in Base 64 !");
    ok = false;
  } else {
    // The added one takes the terminator into the object: 16 input bytes give 24 characters and a
    // stored size of 25.
    pair->base64 = rawDataObject_create(reinterpret_cast<const std::uint8_t*>(text), textLength + 1);
    if (!pair->base64) {
      lpaLogMessage(LPA_LOG_ERR, "Failed to create Raw Data Base64 element !");
      ok = false;
    }
  }
  // The scratch text is released on success and on failure alike, as the pair has its own object
  // by now.
  LPA_FREE(text);
  // If either half failed, both are dropped, so callers find a complete pair or an empty one and
  // never raw bytes without their text.
  if (!ok) {
    lpaFreeHexBase64Pair(pair);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
  }
  return ok;
}

// Asks the card for a fresh challenge and stores the bare value found under tag 80 inside BF2E,
// without the TLV headers. Each failure sets a last-error code and returns false.
bool lpaManagerES10b_GetEuiccChallenge(HexBase64Pair* challenge) {
  if (!challenge) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid parameter!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetEuiccChallenge) ...");
  // The request is the tag BF2E with length zero, as the command takes no input.
  const std::uint8_t request[] = {0xBF, 0x2E, 0x00};
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  if (!Send(request, sizeof request, g_response, kLpaCardResponseBuffer, &sw, &length)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_UICC_CHALLENGE);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "SW=90.00 => Extracting data");
  if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_UICC_CHALLENGE);
    return false;
  }
  // This bounds the whole response, headers included. A 16-byte challenge arrives as BF2E 12 80 10
  // and the 16 bytes, 21 in total, far below 384.
  if (length > kLpaPairSmall) {
    lpaLogMessage(LPA_LOG_ERR, "Buffer too small for copying raw data !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "_checkAndExtractEuiccChallenge()...");
  bool found = false, ok = false;
  BerTLV* top = berTLV_extractTagUInt16(0xBF2E, g_response, length, &found);
  if (!top) {
    lpaLogMessage(LPA_LOG_ERR, "Tag BF2E not found !");
  } else {
    lpaLogHexDumpDebug("TLV tag<bf2e>", ">>", top->value, top->length);
    // The search covers just the content of BF2E, so an 80 elsewhere in the response is not taken
    // for the challenge. An empty value counts as a failure.
    BerTLV* value = berTLV_extractTagUInt8(0x80, top->value, top->length, &found);
    if (value && value->length > 0) {
      lpaLogHexDumpDebug("TLV tag<0080>", ">>", value->value, value->length);
      ok = _storeHexBase64StructureRawDataPair(challenge, value->value, value->length, kLpaPairSmall);
    }
    berTLV_freeBerTLV(value);
  }
  berTLV_freeBerTLV(top);
  // Reached by a missing BF2E, a missing or empty 80 and a failed store alike, so these cases
  // share one message and one code.
  if (!ok) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid Raw Data for EuiccChallenge !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_UICC_CHALLENGE);
  }
  return ok;
}

// Fetches euiccInfo1 and keeps the response whole, with its outer tag and length, unlike the
// challenge, where just the inner value is kept.
bool lpaManagerES10b_GetEuiccInfo1(HexBase64Pair* info) {
  if (!info) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetEuiccInfo) ...");
  const std::uint8_t request[] = {0xBF, 0x20, 0x00};
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  if (!Send(request, sizeof request, g_response, kLpaCardResponseBuffer, &sw, &length)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_INFO);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_INFO);
    return false;
  }
  // No size check is needed before this call, because the helper refuses more than 384 bytes and
  // sets the last-error code itself.
  return _storeHexBase64StructureRawDataPair(info, g_response, length, kLpaPairSmall);
}

// Copies the card's complete address response into the caller's record, which ReadAddress then
// parses. The record is written only on success; on failure it keeps its earlier contents.
bool _getEUICCconfiguredAddresses(EuiccConfiguredAddresses* addresses) {
  lpaLogMessage(LPA_LOG_DEB, "_getEUICCconfiguredAddresses()...");
  if (!addresses) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect address parameter NULL!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::uint8_t request[] = {0xBF, 0x3C, 0x00};
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  bool sent = false;
  // Makes up to three attempts, and repeats just when the exchange failed with the GET RESPONSE
  // chaining error. Another failure ends the loop at once.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    lpaLogMessage(LPA_LOG_DEB, "do buildAndSendStoreDataCase4(GetEUICCConfiguredAddress) ...");
    sent = Send(request, sizeof request, g_addressResponse, kLpaCardResponseBuffer, &sw, &length);
    // Leaving on the third attempt before the reset below keeps the chaining code in place after
    // the final failure. The warning counts the attempts left: 2 after the first, 1 after the
    // second.
    if (sent || lpaGetErrorCodeNoClear() != SE_MEDIA_E_CHAINING_GET_RESPONSE || attempt == 3) break;
    lpaLogMessage(LPA_LOG_WAR,
                  "_getEUICCconfiguredAddresses: GetResponse chaining issue detected, try another time, nbExecGetResp = %d",
                  3 - attempt);
    // Clears the chaining code before the next attempt. Otherwise a later failure with another
    // cause would look like a chaining error, and a later success would leave the old code behind.
    lpaResetErrorCode();
  }
  if (!sent) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_ADDRESS);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  if (length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_ADDRESS);
    return false;
  }
  // The record holds 384 bytes, far fewer than the 8192 of the receive buffer, so the length must
  // be checked before the copy.
  if (length > sizeof addresses->data) {
    lpaLogMessage(LPA_LOG_ERR, "Buffer too small for copying raw data !");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(addresses->data, g_addressResponse, length);
  addresses->length = length;
  return true;
}

namespace {

// One address of BF3C into the caller's record.
enum class AddressRead { kFound, kAbsent, kNoBf3c, kTooLong, kReadFailed };
// Runs a full card exchange on every call, even though one response can hold both addresses. It
// reports what happened as an enum because its two callers judge a missing address differently.
// The caller's record changes only when the result is kFound.
AddressRead ReadAddress(std::uint8_t tag, LpaServerAddress* address) {
  EuiccConfiguredAddresses addresses{};
  if (!_getEUICCconfiguredAddresses(&addresses)) return AddressRead::kReadFailed;
  bool found = false;
  BerTLV* top = berTLV_extractTagUInt16(0xBF3C, addresses.data, addresses.length, &found);
  if (!top) return AddressRead::kNoBf3c;
  BerTLV* value = berTLV_extractTagUInt8(tag, top->value, top->length, &found);
  AddressRead result = AddressRead::kAbsent;
  if (found && value) {
    // The limit leaves one byte of the array unused. No terminator is written here, so readers
    // must go by the length field.
    if (value->length > sizeof address->address - 1) {
      result = AddressRead::kTooLong;
    } else {
      // A tag that is present but empty still counts as found, with length 0; the copy is skipped
      // because there is nothing to read.
      if (value->length) std::memcpy(address->address, value->value, value->length);
      address->length = value->length;
      result = AddressRead::kFound;
    }
  }
  berTLV_freeBerTLV(value);
  berTLV_freeBerTLV(top);
  return result;
}

}  // namespace

// Reads the default SM-DP+ address from tag 80. The address is optional, so true with length 0
// means that none is configured; callers have to look at the length before using the text.
bool lpaManagerGetSMDPAddress(LpaServerAddress* address) {
  lpaLogMessage(LPA_LOG_DEB, "lpaManagerGetSMDPAddress()...");
  if (!address) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect parameter!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  switch (ReadAddress(0x80, address)) {
    case AddressRead::kFound:
      return true;
    case AddressRead::kAbsent:
      lpaLogMessage(LPA_LOG_INF, "defaultDpAddress is not present (optional)");
      // ReadAddress leaves the record alone when the tag is absent, so the length must be cleared
      // here or an older address would seem current.
      address->length = 0;
      return true;
    // A response without BF3C is malformed, which differs from a well-formed one that merely lacks
    // the optional tag, so it fails.
    case AddressRead::kNoBf3c:
      lpaLogMessage(LPA_LOG_ERR, "Failed to get SM-DP address");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_SMDP_ADDRESS);
      return false;
    case AddressRead::kTooLong:
      lpaLogMessage(LPA_LOG_ERR, "Buffer too small for copying raw data !");
      lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
      return false;
    case AddressRead::kReadFailed:
      lpaLogMessage(LPA_LOG_ERR, "Invalid eUICC address");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_ADDRESS);
      return false;
  }
  // The cases above all return; this line answers for a value outside the enum.
  return false;
}

// Reads the root SM-DS address from tag 81. Unlike the SM-DP+ address it is required, so an absent
// tag and an absent BF3C end in the same error.
bool lpaManagerGetSMDSAddress(LpaServerAddress* address) {
  lpaLogMessage(LPA_LOG_DEB, "lpaManagerGetSMDSAddress()...");
  if (!address) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect parameter!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  switch (ReadAddress(0x81, address)) {
    case AddressRead::kFound:
      return true;
    case AddressRead::kAbsent:
    case AddressRead::kNoBf3c:
      lpaLogMessage(LPA_LOG_ERR, "Failed to get Default SM-DS address (Root) address");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_SMDS_ADDRESS);
      return false;
    case AddressRead::kTooLong:
      lpaLogMessage(LPA_LOG_ERR, "Buffer too small for copying raw data !");
      lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
      return false;
    case AddressRead::kReadFailed:
      lpaLogMessage(LPA_LOG_ERR, "Unable to retrieve euicc address");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_EUICC_ADDRESS);
      return false;
  }
  return false;
}

// Stores a new default SM-DP+ address on the card. The text is sent under tag 80 inside BF3F,
// without its terminator.
bool lpaManagerSetDefaultSMDPAddress(const char* address) {
  lpaLogMessage(LPA_LOG_DEB, "lpaManagerSetDefaultSMDPAddress()...");
  if (!address) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect NULL parameter!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  // The scan stops after 128 characters, so an unterminated string is not read further. 127
  // characters pass and 128 are refused; an empty string passes with n = 0.
  const std::size_t n = strnlen(address, 128);
  if (n >= 128) {
    lpaLogMessage(LPA_LOG_ERR, "SM-DP address too long, maximum %d characters allowed!", 127);
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  RawDataObject* inner = Wrap(0x80, reinterpret_cast<const std::uint8_t*>(address), static_cast<std::uint32_t>(n));
  // For "abc" the inner TLV is 80 03 61 62 63 and the request BF3F 05 followed by those five
  // bytes. The inner object is freed next, whether or not this step worked.
  RawDataObject* request = inner ? Wrap(0xBF3F, inner->data, inner->size) : nullptr;
  rawDataObject_free(inner);
  if (!request) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to build data object!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SET_DEFAULT_SMDP_ADDRESS);
    return false;
  }
  // The expected answer is short: BF3F 03 80 01 and the result byte make six bytes, so ten are
  // enough.
  std::uint8_t response[10];
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, response, sizeof response, &length);
  rawDataObject_free(request);
  if (!sent) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to set default SMDP address");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SET_DEFAULT_SMDP_ADDRESS);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  if (length < 2) {
    lpaLogMessage(LPA_LOG_ERR, "No Raw data available !");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SET_DEFAULT_SMDP_ADDRESS);
    return false;
  }
  // The result is taken from the last byte of the answer instead of from a parsed TLV: in BF3F 03
  // 80 01 00 that byte is 0, meaning success. The length check above keeps the index in range.
  if (response[length - 1] != 0) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to set default SMDP address");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SET_DEFAULT_SMDP_ADDRESS);
    return false;
  }
  return true;
}

// Passes the server's signed data and ctxParams1 to the card, and stores the card's complete BF38
// response in the pair for the next server request. The pair is touched only after the response
// has been found to hold the single A0.
bool lpaManagerES10b_AuthenticateServer(const LpaServerData* data, const RawDataObject* ctxParams1, HexBase64Pair* out) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerES10b_AuthenticateServer()...");
  if (!data || !ctxParams1 || !ctxParams1->data || ctxParams1->size == 0 || !out) {
    lpaLogMessage(LPA_LOG_ERR, "incorrect parameter(s) !");
    lpaLogMessage(LPA_LOG_ERR, "Failed to prepareAuthenticateServerTlv !");
    return false;
  }
  // Borrows the caller's bytes so that Join can treat ctxParams1 like the server fields. Nothing
  // is copied or owned here, so ctxParams1 must stay alive until the join is done.
  const LpaBuffer ctx{ctxParams1->data, ctxParams1->size};
  // The order of this list is the order of the elements in the request, so it must not be
  // rearranged.
  const LpaBuffer* fields[] = {&data->_serverSigned1, &data->_serverSignature1, &data->_euiccCiPKIdToBeUsed,
                               &data->_serverCertificate, &ctx};
  RawDataObject* joined = Join(fields, 5, kLpaPairLarge);
  RawDataObject* request = joined ? Wrap(0xBF38, joined->data, joined->size) : nullptr;
  rawDataObject_free(joined);
  // Join bounds the content, while this bounds the finished request. BF38 with a length written as
  // 82 hh ll adds five bytes: 4495 bytes of content give 4500 and pass, 4498 give 4503 and are
  // refused.
  if (!request || request->size > kLpaPairLarge) {
    lpaLogMessage(LPA_LOG_ERR, request ? "ptrRawDataAuthenticateServer->rawData too small to be updated !"
                                       : "incorrect parameter(s) !");
    if (request) lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    rawDataObject_free(request);
    lpaLogMessage(LPA_LOG_ERR, "Failed to prepareAuthenticateServerTlv !");
    return false;
  }
  // The request carries ctxParams1 and its matching ID: its size only.
  lpaLogMessage(LPA_LOG_DEB, "_prepareAuthenticateServerTlv() => request generated (%u bytes) : <hidden>", request->size);
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, g_response, kLpaCardResponseBuffer, &length);
  // Freed before the outcome is examined, so none of the returns below has to release it.
  rawDataObject_free(request);
  if (!sent) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_AUTHENTICATE_SERVER_RESPONSE);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  // The length is tested before parsing. Although the receive buffer holds 8192 bytes, more than
  // 4500 is refused here, matching the limit of the store at the end.
  if (length == 0 || length > kLpaPairLarge ||
      !SingleOkInside(g_response, length, 0xBF38, "BF38", "authenticateResponseOk", "authenticateResponseError")) {
    lpaLogMessage(LPA_LOG_ERR, "Authenticate server response does not contain authenticateResponseOk !");
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "AuthenticateServerResponse (%u bytes) : <hidden>", length);
  return _storeHexBase64StructureRawDataPair(out, g_response, length, kLpaPairLarge);
}

// Checks the shape of smdpSigned2, builds the BF21 request with an optional confirmation-code
// hash, and stores the card's whole response in the pair. Failures found while the request is
// being prepared mostly just log and return false.
bool lpaManagerES10b_PrepareDownload(const LpaServerData* data, const char* hashCc, HexBase64Pair* out) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerES10b_PrepareDownload...");
  if (!data || !out || !data->_smdpSigned2.val || data->_smdpSigned2.len == 0) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid server data!");
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "Extracting data from SmdpSigned2 ...");
  bool found = false;
  // The parsed pieces serve the shape check and the debug dump. The request itself later takes the
  // original bytes, so the signed data reaches the card unchanged.
  BerTLV* sequence = berTLV_extractTagUInt8(0x30, data->_smdpSigned2.val, data->_smdpSigned2.len, &found);
  std::uint8_t count = 0;
  BerTLVListNode* parts = sequence ? berTLV_extractList(sequence->value, sequence->length, &count) : nullptr;
  // At least two elements are required, and this is what makes reading parts->next valid in the
  // block below. The third element is optional and is tested separately.
  const bool shaped = sequence && parts && count > 1;
  if (!sequence) lpaLogMessage(LPA_LOG_ERR, "Unable to extract TLV from SmdpSigned2 item !");
  else if (!parts) lpaLogMessage(LPA_LOG_ERR, "Unable to extract TLVs from SmdpSigned2 item !");
  else if (count <= 1) lpaLogMessage(LPA_LOG_ERR, "one or more TLV missing on SmdpSigned2 item !");
  if (shaped) {
    lpaLogHexDumpDebug("TLV transactionId", ">>", parts->tlv->value, parts->tlv->length);
    lpaLogHexDumpDebug("TLV ccRequiredFlag", ">>", parts->next->tlv->value, parts->next->tlv->length);
    if (parts->next->next)
      lpaLogHexDumpDebug("TLV bppEuiccOtpk", ">>", parts->next->next->tlv->value, parts->next->next->tlv->length);
  }
  berTLV_freeBerTLVList(parts);
  berTLV_freeBerTLV(sequence);
  if (!shaped) {
    lpaLogMessage(LPA_LOG_ERR, "unable to extract data from SmdpSigned2 !");
    lpaLogMessage(LPA_LOG_ERR, "Failed to prepare download TLV!");
    return false;
  }
  if (data->_smdpSignature2.len == 0 || data->_smdpCertificate.len == 0) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect parameter(s) !");
    lpaLogMessage(LPA_LOG_ERR, "Failed to prepare download TLV!");
    return false;
  }
  // Starts as the header of an octet string of 32 bytes: 04, then 20 hex for the length. The hash
  // fills the other 32 bytes, 34 in total.
  std::uint8_t hashTlv[34] = {0x04, 0x20};
  LpaBuffer hash{nullptr, 0};
  // A null hash or one that is not 64 characters long is not an error; the request then goes out
  // without it. A hash of the right length that fails to convert does stop the command.
  if (hashCc && std::strlen(hashCc) == 64) {
    lpaLogMessage(LPA_LOG_INF, "Confirmation Code hash with correct length provided, adding hashCc TLV.");
    std::uint32_t size = 32;
    if (!hexStr2ByteArray(hashCc, 64, hashTlv + 2, &size) || size != 32) {
      lpaLogMessage(LPA_LOG_ERR, "Error when updating ptrRawData !");
      lpaLogMessage(LPA_LOG_ERR, "Failed to prepare download TLV!");
      return false;
    }
    hash = {hashTlv, sizeof hashTlv};
  } else {
    lpaLogMessage(LPA_LOG_INF, "Confirmation Code hash empty or incorrect length, hashCc TLV not added.");
  }
  RawDataObject* joined = rawDataObject_allocate();
  // The hash, when there is one, has to sit between the signature and the certificate. The chain
  // stops at the first failed append, and hash.val being null skips that step without failing.
  bool ok = joined && rawDataObject_appendRawDataArray(joined, data->_smdpSigned2.val, data->_smdpSigned2.len) &&
            rawDataObject_appendRawDataArray(joined, data->_smdpSignature2.val, data->_smdpSignature2.len) &&
            (!hash.val || rawDataObject_appendRawDataArray(joined, hash.val, hash.len)) &&
            rawDataObject_appendRawDataArray(joined, data->_smdpCertificate.val, data->_smdpCertificate.len);
  // Clears the local hash. This must stay after the append, because hash points into this array
  // and an earlier clear would put zeros into the request.
  std::memset(hashTlv, 0, sizeof hashTlv);
  // This limit applies to the joined content before the BF21 header is added: 4499 passes and 4500
  // is refused.
  if (ok && joined->size > 4499) {
    lpaLogMessage(LPA_LOG_ERR, "ptrPrepareDownloadTlv out of bounds: %d needed, %d max allowed",
                  static_cast<int>(joined->size), 4499);
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    ok = false;
  }
  RawDataObject* request = ok ? Wrap(0xBF21, joined->data, joined->size) : nullptr;
  rawDataObject_free(joined);
  if (!request) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to prepare download TLV!");
    return false;
  }
  // The request may carry the confirmation-code hash: its size only.
  lpaLogMessage(LPA_LOG_DEB, "_prepareDownloadTlv() => request generated (%u bytes) : <hidden>", request->size);
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, g_response, kLpaCardResponseBuffer, &length);
  rawDataObject_free(request);
  if (!sent) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PREPARE_DOWNLOAD_RESPONSE);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  if (length == 0 || length > kLpaPairLarge ||
      !SingleOkInside(g_response, length, 0xBF21, "BF21", "downloadResponseOk", "downloadResponseError")) {
    lpaLogMessage(LPA_LOG_ERR, "PrepareDownload response does not contain downloadResponseOk !");
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "PrepareDownloadResponse (%u bytes) : <hidden>", length);
  return _storeHexBase64StructureRawDataPair(out, g_response, length, kLpaPairLarge);
}

// Tells the card to end the session and keeps its answer. No last-error code is set directly in
// this function, so callers have the return value, out->ok and the log to go by.
bool lpaManagerES10b_CancelSession(const char* transactionId, std::int32_t reason, CancelSessionResponse* out) {
  lpaLogMessage(LPA_LOG_INF, "Cancel Session ES10B...");
  const std::size_t tidLength = transactionId ? strnlen(transactionId, 40) : 0;
  if (!transactionId || tidLength == 0 || tidLength >= 40 || !lpaIsCancelReasonValid(reason) || !out) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Incorrect parameter detected");
    return false;
  }
  std::uint8_t tid[16];
  std::uint32_t size = sizeof tid;
  // Needs at least 32 hex digits and converts the first 32 into the 16 bytes of the ID.
  if (tidLength < 32 || !hexStr2ByteArray(transactionId, 32, tid, &size) || size != 16) {
    lpaLogMessage(LPA_LOG_ERR, "_prepareCancelSessionTlv: Cannot convert TransactionID in hex.");
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Failed to generate command request.");
    return false;
  }
  // No value is lost in the cast, since the check above let through only 0 to 5 and 127.
  const std::uint8_t reasonByte = static_cast<std::uint8_t>(reason);
  // Each step runs only if the one before it succeeded, so a single test of request covers the
  // chain. For reason 5 the content is 80 10 with the 16 ID bytes, then 81 01 05: 18 + 3 = 21
  // bytes, sent after BF41 15.
  RawDataObject* a = Wrap(0x80, tid, sizeof tid);
  RawDataObject* b = a ? Wrap(0x81, &reasonByte, 1) : nullptr;
  RawDataObject* both = b ? rawDataObject_concat(a, b) : nullptr;
  RawDataObject* request = both ? Wrap(0xBF41, both->data, both->size) : nullptr;
  if (!a) lpaLogMessage(LPA_LOG_ERR, "_prepareCancelSessionTlv: TLV objects creation step #1 problem");
  else if (!b) lpaLogMessage(LPA_LOG_ERR, "_prepareCancelSessionTlv: TLV objects creation step #2 problem");
  else if (!request) lpaLogMessage(LPA_LOG_ERR, "_prepareCancelSessionTlv: TLV objects creation step #3 problem");
  rawDataObject_free(a);
  rawDataObject_free(b);
  rawDataObject_free(both);
  if (!request) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Failed to generate command request.");
    return false;
  }
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(request, &sw, g_response, kLpaCardResponseBuffer, &length);
  rawDataObject_free(request);
  if (!sent) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Failed to execute command request.");
    return false;
  }
  if (!GoodSw(sw)) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Incorrect status word reported by card : %X", sw);
    return false;
  }
  if (length == 0 || length > sizeof out->data) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Response from eUICC out of bounds.");
    return false;
  }
  // The answer is copied before it is judged, so the caller can still inspect the raw bytes when
  // the card reports an error. In that case ok stays 0. Failures before this point leave the
  // record untouched.
  std::memcpy(out->data, g_response, length);
  out->length = length;
  out->ok = 0;
  bool found = false;
  BerTLV* top = berTLV_extractTagUInt16(0xBF41, out->data, out->length, &found);
  BerTLV* ok = top ? berTLV_extractTagUInt8(0xA0, top->value, top->length, &found) : nullptr;
  // Remembers whether A0 was present, because the object itself is freed before the result is
  // used.
  const bool good = ok != nullptr;
  berTLV_freeBerTLV(ok);
  berTLV_freeBerTLV(top);
  if (!good) {
    lpaLogMessage(LPA_LOG_ERR, "Cancel Session ES10B: Did not returned cancelSessionResponseOk.");
    return false;
  }
  out->ok = 1;
  lpaLogMessage(LPA_LOG_INF, "Cancel Session ES10B: Returned cancelSessionResponse: (%u bytes)", out->length);
  return true;
}

// Reads the rules authorisation table into a new object that the caller owns and must free. It
// holds the full response, with the BF43 header.
bool lpaManagerES10b_GetRAT(RawDataObject** rat) {
  lpaLogMessage(LPA_LOG_DEB, "lpaManagerES10b_GetRAT() ...");
  if (!rat) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    return false;
  }
  // The old object is released first, so *rat must be null or a valid object on entry. After a
  // failure from here on, *rat is null.
  rawDataObject_free(*rat);
  *rat = nullptr;
  const std::uint8_t request[] = {0xBF, 0x43, 0x00};
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  if (!Send(request, sizeof request, g_response, kLpaCardResponseBuffer, &sw, &length)) {
    lpaLogMessage(LPA_LOG_ERR, "GetRAT request execution failed!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_RAT);
    return false;
  }
  if (!GoodSw(sw)) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid response Status Word!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_SW);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "SW=90.00 or 91.xx => Extracting data");
  // Both ends of the range are accepted. A response with one empty element inside, such as BF 43
  // 02 A0 00, has exactly five bytes.
  if (length < 5 || length > 1024) {
    lpaLogMessage(LPA_LOG_ERR,
                  "No response data available or response length out of bounds (5 to %d)! Returned size = %d", 1024,
                  static_cast<int>(length));
    lpaSetLastErrorCode(LPA_ERROR_INVALID_GET_RAT);
    return false;
  }
  *rat = rawDataObject_create(g_response, length);
  if (!*rat) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to create RawDataObject for RAT storage!");
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "PPR data found, %d bytes length", static_cast<int>(length));
  return true;
}
