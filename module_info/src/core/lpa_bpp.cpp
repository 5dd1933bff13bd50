// The bound profile package loading of the assistant.
#include "core/lpa_bpp.h"

#include <cstring>

#include "core/apdu_storedata.h"
#include "core/bertlv_object.h"
#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "core/lpa_rsp_errors.h"

namespace {

// Takes a bound profile package apart and feeds it to the card in a fixed order: the BF36 header
// with BF23, then A0, A1, A2 if there is one, and A3. The main objects are checked before the
// first byte goes out, then each step finds its tag in the BF36 value and sends through
// SendSegment. A non-empty card reply is kept as the PIR in the caller's record, and its present
// flag tells later code whether the card has given its verdict. A PIR before A3 ends the load as a
// failure. Replies share this one static buffer, so two loads must not run at once.
std::uint8_t g_segmentResponse[kLpaCardResponseBuffer];

// Besides 0x9000, any 91xx counts as success: it is a normal ending that also announces a pending
// proactive command. For example 0x910B & 0xFF00 gives 0x9100.
bool GoodSw(std::uint16_t sw) { return sw == 0x9000 || (sw & 0xFF00) == 0x9100; }

// The flag is cleared first and set only after the conversion worked, so present == 1 means that
// pair holds a reply of at most kLpaPirMax bytes.
bool StorePir(LpaPirRecord* pir, const std::uint8_t* bytes, std::uint32_t length) {
  pir->present = 0;
  if (!_storeHexBase64StructureRawDataPair(&pir->pair, bytes, length, kLpaPirMax)) {
    lpaLogMessage(LPA_LOG_ERR, " Failed to extract / convert PIR data!");
    return false;
  }
  pir->present = 1;
  return true;
}

// One segment; true when it went through and, if the card answered with a
// PIR, that PIR holds a success result.
bool SendSegment(const std::uint8_t* bytes, std::uint32_t size, LpaPirRecord* pir, std::uint32_t capacity) {
  lpaLogMessage(LPA_LOG_DEB, "_sendBoundProfileRawDataOject()");
  RawDataObject* segment = rawDataObject_create(bytes, size);
  if (!segment) {
    lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // A transport failure returns without setting an error code here; a bad status word sets one.
  // The callers in this file then replace it with the code of their own step.
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  const bool sent = buildAndSendStoreDataCase4(segment, &sw, g_segmentResponse, capacity, &length);
  rawDataObject_free(segment);
  if (!sent) return false;
  if (!GoodSw(sw)) {
    lpaSetLastErrorCode(LPA_ERROR_LOCAL_PROFILE_INCORRECT_CARD_RESPONSE);
    return false;
  }
  // An empty reply is the normal answer to a segment in the middle of the load. It leaves
  // pir->present as it was, which is why the record must reach the loader with present at 0.
  if (length == 0) {
    lpaLogMessage(LPA_LOG_DEB, "Send APDU raw data object success !");
    return true;
  }
  if (!StorePir(pir, g_segmentResponse, length)) return false;
  // A PIR that reports an error gives false but keeps present at 1. SendSequence relies on this to
  // tell a refusal by the card from a failure to send.
  if (_isPIRContainsSuccessResult(pir)) return true;
  lpaLogMessage(LPA_LOG_ERR, " Failed to _sendBoundProfileRawDataOject");
  return false;
}

// Picks the lookup by tag width: 0xA0 goes to the one-byte search, 0xBF23 to the two-byte one. A
// null result alone means not found, so the found flag is dropped. The caller has to free the
// returned object.
BerTLV* Find(std::uint16_t tag, const std::uint8_t* value, std::uint32_t length) {
  bool found = false;
  return tag > 0xFF ? berTLV_extractTagUInt16(tag, value, length, &found)
                    : berTLV_extractTagUInt8(static_cast<std::uint8_t>(tag), value, length, &found);
}

// A whole TLV sent as one segment (A0 or A2, which must start with 87).
enum class Step { kOk, kBppError, kFailed, kPirArrived };
// The outcome keeps the causes apart for the caller: kBppError means the package data is wrong,
// kFailed that building or sending failed, and kPirArrived that the card sent a success PIR
// although segments were still due.
Step SendWhole(std::uint16_t tag, const std::uint8_t* value, std::uint32_t length, LpaPirRecord* pir) {
  BerTLV* object = Find(tag, value, length);
  if (!object) {
    lpaLogMessage(LPA_LOG_ERR, "%X TLV not found! ", tag);
    return Step::kBppError;
  }
  Step result = Step::kOk;
  // The length is tested first because an empty object has no first byte to compare with 87.
  if (object->length == 0 || object->value[0] != 0x87) {
    lpaLogMessage(LPA_LOG_ERR, "No segment 0x87 found in %X TLV object!", tag);
    result = Step::kBppError;
  } else {
    lpaLogMessage(LPA_LOG_DEB, "Tag <%X> found ==> value (%u bytes)", tag, object->length);
    RawDataObject* whole = berTLV_buildRawDataObject(object);
    if (!whole) {
      result = Step::kFailed;
    } else {
      // SendSegment returns true for a success PIR too, so the flag has to be looked at
      // separately; at this stage even a good result stops the load.
      if (!SendSegment(whole->data, whole->size, pir, kLpaCardResponseBuffer)) result = Step::kFailed;
      else if (pir->present) result = Step::kPirArrived;
      rawDataObject_free(whole);
    }
  }
  berTLV_freeBerTLV(object);
  return result;
}

// A header and its inner TLVs one by one (A1 with 88, A3 with 86).
Step SendSequence(std::uint16_t tag, std::uint8_t innerTag, const std::uint8_t* value, std::uint32_t length,
                  LpaPirRecord* pir, bool* loaded) {
  BerTLV* object = Find(tag, value, length);
  if (!object) {
    lpaLogMessage(LPA_LOG_ERR, "%X TLV not found!", tag);
    return Step::kBppError;
  }
  lpaLogMessage(LPA_LOG_DEB, "Tag <%X> found ==> value (%u bytes)", tag, object->length);
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(object->value, object->length, &count);
  Step result = Step::kOk;
  if (!list) {
    lpaLogMessage(LPA_LOG_ERR, "Not any TLV found in \"%X\" object or failed to create list", tag);
    result = Step::kBppError;
  }
  // Every inner TLV is checked before any goes out.
  for (BerTLVListNode* n = list; n && result == Step::kOk; n = n->next) {
    if (!n->tlv || n->tlv->tag != innerTag) {
      lpaLogMessage(LPA_LOG_ERR, "Unexpected TLV found in TLV %X! (NULL or not \"%X\" tag)", tag, innerTag);
      result = Step::kBppError;
    }
  }
  if (result == Step::kOk) {
    std::uint8_t header[6];
    // The header carries the length of the complete object although the inner TLVs follow in
    // segments of their own. An A1 object of 0x123 bytes is announced as A1 82 01 23, and the 88
    // segments then supply those 0x123 bytes.
    const std::uint32_t headerSize = lpaSegmentHeader(tag, object->length, header);
    lpaLogMessage(LPA_LOG_DEB, "Sending \"%X\" header containing sequence of \"%X\" segments...", tag, innerTag);
    if (!SendSegment(header, headerSize, pir, kLpaCardResponseBuffer)) result = Step::kFailed;
    else if (pir->present) result = Step::kPirArrived;
  }
  int sent = 0;
  for (BerTLVListNode* n = list; n && result == Step::kOk; n = n->next) {
    lpaLogMessage(LPA_LOG_DEB, "===============================================");
    lpaLogMessage(LPA_LOG_DEB, "Sending Segment \"%X\" >>>> #%d", innerTag, sent + 1);
    RawDataObject* segment = berTLV_buildRawDataObject(n->tlv);
    if (!segment) {
      lpaSetLastErrorCode(LPA_ERROR_INSUFFICIENT_BUFFER);
      result = Step::kFailed;
      break;
    }
    // Replies to 86 segments are limited to kLpaPirMax, the same limit StorePir applies, because
    // this is the stage where the PIR is expected.
    const bool ok = SendSegment(segment->data, segment->size, pir, innerTag == 0x86 ? kLpaPirMax : kLpaCardResponseBuffer);
    rawDataObject_free(segment);
    ++sent;
    if (!ok) {
      // After a failed send, present can only be 1 if the card answered with an error PIR, so this
      // is a refused profile and not a transport problem.
      if (innerTag == 0x86 && pir->present) lpaSetLastErrorCode(LPA_ERROR_FAILED_LOAD_PROFILE_ELEMENTS);
      result = Step::kFailed;
    } else if (pir->present) {
      // Only the 86 sequence may end with a PIR. It sets loaded and stops with the result still
      // kOk, even if segments remain, since the card has already given its final answer. For 88
      // segments the same event becomes kPirArrived.
      if (innerTag == 0x86) {
        *loaded = true;
        if (n->next) lpaLogMessage(LPA_LOG_WAR, "Not reach the last segment for loading!");
        break;
      }
      result = Step::kPirArrived;
    }
  }
  if (result == Step::kOk && sent == 0) {
    lpaLogMessage(LPA_LOG_ERR, "Not any TLV \"%X\" found in \"%X\" object!", innerTag, tag);
    result = Step::kBppError;
  }
  berTLV_freeBerTLVList(list);
  berTLV_freeBerTLV(object);
  return result;
}

}  // namespace

// Tags above 0xFF take two bytes, high byte first. The length takes one byte up to 0x7F; beyond
// that 81, 82 or 83 says how many length bytes follow. So 0x7F is written as 7F, 0x80 as 81 80,
// and tag BF36 with length 0x1234 as BF 36 82 12 34, which returns 5.
std::uint32_t lpaSegmentHeader(std::uint16_t tag, std::uint32_t length, std::uint8_t out[6]) {
  std::uint32_t n = 0;
  if (tag > 0xFF) out[n++] = static_cast<std::uint8_t>(tag >> 8);
  out[n++] = static_cast<std::uint8_t>(tag & 0xFF);
  if (length < 0x80) {
    out[n++] = static_cast<std::uint8_t>(length);
  } else if (length < 0x100) {
    out[n++] = 0x81;
    out[n++] = static_cast<std::uint8_t>(length);
  } else if (length < 0x10000) {
    out[n++] = 0x82;
    out[n++] = static_cast<std::uint8_t>(length >> 8);
    out[n++] = static_cast<std::uint8_t>(length);
  } else {
    // Three length bytes hold at most 0xFFFFFF; higher bits are not written, so the length must
    // stay below 0x1000000.
    out[n++] = 0x83;
    out[n++] = static_cast<std::uint8_t>(length >> 16);
    out[n++] = static_cast<std::uint8_t>(length >> 8);
    out[n++] = static_cast<std::uint8_t>(length);
  }
  return n;
}

// Walks down BF37, BF27, A2 and looks for A0 inside. Any level that is missing or empty, like a
// null or unfilled record, yields false, so false covers both an error result and a PIR that can't
// be read.
bool _isPIRContainsSuccessResult(const LpaPirRecord* pir) {
  if (!pir || !pir->present || !pir->pair.raw || !pir->pair.raw->data) return false;
  BerTLV* bf37 = Find(0xBF37, pir->pair.raw->data, pir->pair.raw->size);
  if (!bf37 || bf37->length == 0) {
    berTLV_freeBerTLV(bf37);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "BER-TLV BF37 present and not empty => analyze it");
  BerTLV* bf27 = Find(0xBF27, bf37->value, bf37->length);
  bool success = false;
  if (bf27 && bf27->length > 0) {
    lpaLogMessage(LPA_LOG_DEB, "BER-TLV BF27 present and not empty =>analyze it");
    std::uint8_t count = 0;
    BerTLVListNode* list = berTLV_extractList(bf27->value, bf27->length, &count);
    lpaLogMessage(LPA_LOG_DEB, "<%d> BER-TLV present inside BER-TLV BF27", count);
    const BerTLV* finalResult = nullptr;
    for (BerTLVListNode* n = list; n; n = n->next) {
      lpaLogMessage(LPA_LOG_DEB, "TLV tag <%04X> present (%d bytes)", n->tlv->tag, static_cast<int>(n->tlv->length));
      // The first A2 wins; later ones are logged but not considered.
      if (!finalResult && n->tlv->tag == 0xA2) finalResult = n->tlv;
    }
    if (!finalResult) {
      lpaLogMessage(LPA_LOG_ERR, "Tag A2 not found !");
    } else {
      lpaLogMessage(LPA_LOG_DEB, "Analyzing 'finalResult' Tag ...");
      bool found = false;
      BerTLV* ok = berTLV_extractTagUInt8(0xA0, finalResult->value, finalResult->length, &found);
      // A1 is searched only when A0 is absent and serves the log alone. With neither tag the
      // answer is still false.
      BerTLV* error = ok ? nullptr : berTLV_extractTagUInt8(0xA1, finalResult->value, finalResult->length, &found);
      if (ok) lpaLogMessage(LPA_LOG_INF, "SuccessResult Tag A0 present (%d bytes) => %s", static_cast<int>(ok->length), "OK");
      if (error) lpaLogMessage(LPA_LOG_ERR, "ErrorResult Tag A1 present (%d bytes) => %s", static_cast<int>(error->length), "KO");
      success = ok != nullptr;
      berTLV_freeBerTLV(ok);
      berTLV_freeBerTLV(error);
    }
    berTLV_freeBerTLVList(list);
  }
  berTLV_freeBerTLV(bf27);
  berTLV_freeBerTLV(bf37);
  return success;
}

// Walks the top-level objects in the order they appear and stops at the first bad one. The minimum
// of four matches BF23, A0, A1 and A3, as A2 is optional. Only the number and the form of the
// objects are tested here; whether a given tag is there comes out when its step looks it up.
bool _checkBoundProfilePackageMainObjects(const std::uint8_t* value, std::uint32_t length) {
  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(value, length, &count);
  if (!list || count < 4) {
    lpaLogMessage(LPA_LOG_ERR, "Cannot generate main BPP objects list or not enough element found (%d, at least 4 needed)",
                  count);
    berTLV_freeBerTLVList(list);
    return false;
  }
  bool ok = true;
  for (BerTLVListNode* n = list; n && ok; n = n->next) {
    const BerTLV* t = n->tlv;
    switch (t->tag) {
      case 0xBF23:
        lpaLogMessage(LPA_LOG_DEB, "Object BF23 (InitialiseSecureChannelRequest) found");
        if (t->length < 1) {
          lpaLogMessage(LPA_LOG_ERR, "Object BF23 empty, canceling download...");
          ok = false;
        }
        break;
      case 0xA0:
      case 0xA2:
        lpaLogMessage(LPA_LOG_DEB, t->tag == 0xA0 ? "Object A0 (firsSequenceOf87) found" : "Object A2 (secondSequenceOf87) found");
        // Two bytes are the least an inner TLV can have, its tag and its length, and the first
        // must be 87. The length test comes first so that value[0] exists.
        if (t->length < 2 || t->value[0] != 0x87) {
          lpaLogMessage(LPA_LOG_ERR, "Object %X size too small, canceling download...", t->tag);
          ok = false;
        }
        break;
      case 0xA1:
        lpaLogMessage(LPA_LOG_DEB, "Object A1 (SequenceOf88) found");
        if (t->length < 2) {
          lpaLogMessage(LPA_LOG_ERR, "Object A1 size too small, canceling download...");
          ok = false;
        }
        break;
      case 0xA3:
        if (t->length < 2) {
          lpaLogMessage(LPA_LOG_ERR, "Object A3 size too small, canceling download...");
          ok = false;
        } else {
          lpaLogMessage(LPA_LOG_DEB,
                        "Object A3 (sequenceOf86) found, do not check for more possible unknown tags in Bound Profile Package");
        }
        // A3 ends the walk, so objects after it are never judged, while an unknown tag before it
        // rejects the package. This early return needs its own release of the list.
        berTLV_freeBerTLVList(list);
        return ok;
      default:
        lpaLogMessage(LPA_LOG_ERR, "Object with unknown tag \"%X\" found, canceling download...", t->tag);
        ok = false;
    }
  }
  berTLV_freeBerTLVList(list);
  return ok;
}

// On false, bppError tells the caller whom to blame: 1 for malformed package data, 0 for bad
// arguments, a failed send or a refusal by the card. After a refusal in the A3 step, pir still
// holds the card's error result. The caller must hand in pir with present at 0, or the first empty
// reply would look like an early PIR.
bool lpaManagerES10b_LoadBoundProfilePackage(const LpaServerData* data, LpaPirRecord* pir, std::uint8_t* bppError) {
  lpaLogMessage(LPA_LOG_INF, "lpaManagerES10b_LoadBoundProfilePackage...");
  if (bppError) *bppError = 0;
  lpaLogMessage(LPA_LOG_INF, "Step 01 : Analyze BF36 tag ...");
  if (!data || !pir || !bppError || !data->_boundProfilePackage.val || data->_boundProfilePackage.len == 0) {
    lpaLogMessage(LPA_LOG_ERR, "p_serverData (or internal element) is NULL !");
    lpaSetLastErrorCode(LPA_ERROR_FAILED_LOAD_BPP);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "p_serverData->_boundProfilePackage.len found: %u", data->_boundProfilePackage.len);
  // This object backs every later lookup, so it has to live until the last segment is sent; each
  // exit from here on frees it.
  BerTLV* bf36 = Find(0xBF36, data->_boundProfilePackage.val, data->_boundProfilePackage.len);
  if (!bf36 || bf36->length == 0) {
    lpaLogMessage(LPA_LOG_ERR, "berTLV_BF36 not found or empty");
    berTLV_freeBerTLV(bf36);
    lpaSetLastErrorCode(LPA_ERROR_INVALID_BPP_DATA);
    *bppError = 1;
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "Step 02 : Check Bound Profile Package main objects...");
  if (!_checkBoundProfilePackageMainObjects(bf36->value, bf36->length)) {
    lpaLogMessage(LPA_LOG_ERR, "Bound Profile Package main objects checking failed");
    berTLV_freeBerTLV(bf36);
    lpaSetLastErrorCode(LPA_ERROR_INVALID_BPP_DATA);
    *bppError = 1;
    return false;
  }

  struct Named {
    const char* dataError;
    const char* sendError;
    std::int32_t code;
  };
  // The common exit of all sending steps. The flag is set before the message and code are chosen,
  // because both depend on it: a missing A1 gives LPA_ERROR_INVALID_BPP_DATA, while a failed send
  // of A1 gives LPA_ERROR_FAILED_STORE_META_DATA. It frees bf36, so callers must return its result
  // at once and not touch bf36 again.
  const auto fail = [&](const Named& n, Step step) {
    if (step == Step::kBppError) *bppError = 1;
    if (step == Step::kPirArrived) lpaLogMessage(LPA_LOG_ERR, "%s (PIR has result)", n.sendError);
    else lpaLogMessage(LPA_LOG_ERR, "%s", *bppError ? n.dataError : n.sendError);
    lpaSetLastErrorCode(*bppError ? LPA_ERROR_INVALID_BPP_DATA : n.code);
    berTLV_freeBerTLV(bf36);
    return false;
  };

  lpaLogMessage(LPA_LOG_INF, "Step 03 : Send Init Secure Channel ...");
  {
    const Named n{"Error detected in tag BF23 data object", "Failed to send InitializeSecureChannel",
                  LPA_ERROR_FAILED_INITIAL_SECURITY_CHANNEL};
    BerTLV* bf23 = Find(0xBF23, bf36->value, bf36->length);
    if (!bf23) {
      lpaLogMessage(LPA_LOG_ERR, "BF23 TLV not found! ");
      return fail(n, Step::kBppError);
    }
    RawDataObject* whole = berTLV_buildRawDataObject(bf23);
    berTLV_freeBerTLV(bf23);
    std::uint8_t header[6];
    // The first segment opens the whole package: the BF36 header with its full length, followed by
    // only the complete BF23 object. With 0x2345 bytes in BF36 it starts BF 36 82 23 45 BF 23. The
    // rest of the announced length arrives with the later steps.
    const std::uint32_t headerSize = lpaSegmentHeader(0xBF36, bf36->length, header);
    RawDataObject* segment = whole ? rawDataObject_create(header, headerSize) : nullptr;
    if (!segment || !rawDataObject_appendRawDataArray(segment, whole->data, whole->size)) {
      lpaLogMessage(LPA_LOG_ERR, "Failed to generate rawDataObjectInitializeSecureChannel!");
      rawDataObject_free(segment);
      rawDataObject_free(whole);
      return fail(n, Step::kFailed);
    }
    rawDataObject_free(whole);
    const bool ok = SendSegment(segment->data, segment->size, pir, kLpaCardResponseBuffer);
    rawDataObject_free(segment);
    if (!ok) return fail(n, Step::kFailed);
    // A PIR is an end result, so one that arrives here, even a success, means the card has
    // finished before any profile data was sent.
    if (pir->present) return fail(n, Step::kPirArrived);
  }
  lpaLogMessage(LPA_LOG_INF, "Step 04 : Send Configure ISDP ...");
  {
    const Step s = SendWhole(0xA0, bf36->value, bf36->length, pir);
    if (s != Step::kOk)
      return fail({"Error detected in tag A0 data object", "Failed to send Configure ISDP ", LPA_ERROR_FAILED_CONFIGURE_ISDP}, s);
  }
  lpaLogMessage(LPA_LOG_INF, "Step 05 : Send Store Metadata ...");
  {
    // Needed only to fill the parameter; SendSequence sets it for 86 segments and never for 88.
    bool loaded = false;
    const Step s = SendSequence(0xA1, 0x88, bf36->value, bf36->length, pir, &loaded);
    if (s != Step::kOk)
      return fail({"Error detected in tag A1 data object", "Failed to send Store Metadata", LPA_ERROR_FAILED_STORE_META_DATA}, s);
  }
  lpaLogMessage(LPA_LOG_INF, "Step 06 : Send replace Session Key ...");
  {
    // A2 is looked up beforehand because SendWhole treats a missing tag as a package error,
    // whereas here its absence just skips the step.
    BerTLV* a2 = Find(0xA2, bf36->value, bf36->length);
    const bool present = a2 != nullptr;
    berTLV_freeBerTLV(a2);
    if (!present) {
      lpaLogMessage(LPA_LOG_INF, "No Replace Session Key");
    } else {
      const Step s = SendWhole(0xA2, bf36->value, bf36->length, pir);
      if (s != Step::kOk)
        return fail({"Error detected in tag A2 data object", "Failed to send replace Session Key",
                     LPA_ERROR_FAILED_REPLACE_SESSION_KEY},
                    s);
    }
  }
  lpaLogMessage(LPA_LOG_INF, "Step 07 : load Profile elements ...");
  bool loaded = false;
  const Step s = SendSequence(0xA3, 0x86, bf36->value, bf36->length, pir, &loaded);
  // Sending every 86 segment without getting a PIR leaves the step at kOk but loaded at false.
  // That is turned into kFailed, so it is reported as a load failure and not as bad package data.
  if (s != Step::kOk || !loaded)
    return fail({"Error detected in tag A3 data object", "Failed to load profile elements ",
                 LPA_ERROR_FAILED_LOAD_PROFILE_ELEMENTS},
                s == Step::kOk ? Step::kFailed : s);
  berTLV_freeBerTLV(bf36);
  if (!pir->present) {
    lpaLogMessage(LPA_LOG_ERR, " No Profile Installation Result! ");
    lpaSetLastErrorCode(LPA_ERROR_FAILED_LOAD_PROFILE_ELEMENTS);
  } else if (!_isPIRContainsSuccessResult(pir)) {
    lpaLogMessage(LPA_LOG_ERR, "Failed to load profile elements (PIR contains error)");
    lpaSetLastErrorCode(LPA_ERROR_FAILED_LOAD_PROFILE_ELEMENTS);
  }
  return true;
}
