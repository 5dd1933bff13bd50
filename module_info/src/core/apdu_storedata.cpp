/*
 * Sends command APDUs to the card and splits a long request into STORE DATA blocks. Callers enter
 * through one of the wrappers, and all of them end in Exchange, which adds Le if configured,
 * transmits, and then reads the answer from the shared SeMediaResponseBuffer. The status word and
 * the data are handed back separately. A true result means that the exchange worked and the data
 * fitted, and says nothing about the value of the status word. The SELECT answer is kept in a
 * static buffer that the next SELECT overwrites.
 */
#include "core/apdu_storedata.h"

#include <cstring>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "core/lpa_parameters.h"
#include "core/lpa_utils.h"
#include "driver/semedia_manager.h"

namespace {

// The fifth byte, 0x10, announces the 16 bytes after it, so 5 + 16 gives the 21 of the array.
// There is no Le at the end; Exchange appends one when the parameter asks for it.
const std::uint8_t kSelectIsdr[21] = {0x00, 0xA4, 0x04, 0x00, 0x10, 0xA0, 0x00, 0x00, 0x05, 0x59, 0x10,
                                      0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x89, 0x00, 0x00, 0x01, 0x00};
std::uint8_t g_selectResponse[kSelectResponseSize];
char g_logText[2018];

const char* Verdict(bool ok) { return ok ? "true" : "false"; }

// Does the transfer for every sender here. *sw is written once an answer of two bytes or more has
// arrived, so it is also valid when the call then fails because the data does not fit. On earlier
// failures it keeps its old value.
bool Exchange(const RawDataObject* apdu, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
              std::uint32_t* responseLength) {
  if (!apdu || !sw || !responseLength) {
    lpaLogMessage(LPA_LOG_ERR, "_buildAndSendApduCase4() - Invalid NULL parameter!");
    return false;
  }
  const bool addLe = lpaParameterAddLe();
  RawDataObject* sent = nullptr;
  const RawDataObject* out = apdu;
  // Le goes onto a copy because the caller's APDU is const and may be used again.
  if (addLe) {
    static const std::uint8_t kLe = 0x00;
    sent = rawDataObject_create(apdu->data, apdu->size);
    if (!sent || !rawDataObject_appendRawDataArray(sent, &kLe, 1)) {
      rawDataObject_free(sent);
      lpaLogMessage(LPA_LOG_ERR, "Failed to build apduCase4WithLe object!");
      return false;
    }
    out = sent;
  }
  const char* label = addLe ? "APDU (case 4 with Le added) : %s" : "APDU (without adding Le) : %s";
  if (byteArray2HexStr(out->data, out->size, g_logText, sizeof g_logText) > 0) lpaLogMessage(LPA_LOG_DEB, label, g_logText);
  else lpaLogMessage(LPA_LOG_DEB, label, "...");
  // Goes in as the room for the answer and comes back as the number of bytes received.
  std::uint32_t size = kApduTransmitCapacity;
  const bool sentOk = out->data && seMediaManagerTransmitApdu(out->data, out->size, &size);
  // The copy is released before the result is tested, so the failure returns below need no
  // cleanup. The answer is in SeMediaResponseBuffer, not in this object.
  rawDataObject_free(sent);
  if (!sentOk) {
    lpaLogMessage(LPA_LOG_ERR, "APDU sending operation through seMedia failed!");
    return false;
  }
  // The last two bytes are the status word: an answer of 6 bytes ending in 90 00 gives *sw =
  // 0x9000 and 4 bytes of data. With fewer than 2 bytes the indexes below would wrap.
  if (size < 2) {
    lpaLogMessage(LPA_LOG_ERR, "Incorrect data or invalid SW or error! (Too short response < 2)");
    return false;
  }
  *sw = static_cast<std::uint16_t>(SeMediaResponseBuffer[size - 2] << 8 | SeMediaResponseBuffer[size - 1]);
  lpaLogMessage(LPA_LOG_DEB, "APDU SW:%04lx", static_cast<unsigned long>(*sw));
  // Without a response buffer only the status word is wanted, and *responseLength is left as it
  // was.
  if (!response || capacity == 0) return true;
  lpaLogMessage(LPA_LOG_DEB, "Managing data response ...");
  *responseLength = 0;
  const std::uint32_t data = size - 2;
  if (data == 0) {
    lpaLogMessage(LPA_LOG_DEB, "No data available from R-APDU");
    return true;
  }
  // Data that does not fit is refused whole rather than cut: 300 bytes for a capacity of 256 copy
  // nothing and leave *responseLength at 0.
  if (data > capacity) {
    lpaLogMessage(LPA_LOG_ERR, "Data buffer size to small (Maximum allowed:%d bytes - needed:%d bytes)", static_cast<int>(capacity),
                  static_cast<int>(data));
    return false;
  }
  std::memcpy(response, SeMediaResponseBuffer, data);
  *responseLength = data;
  return true;
}

}  // namespace

// Points at the static buffer itself, so the bytes change with the next successful SELECT that
// returns data. The length is not kept here; it comes from buildAndSendApduCase4Ex.
const std::uint8_t* lpaSelectResponseBuffer(void) { return g_selectResponse; }

bool _buildAndSendApduCase4(const RawDataObject* apdu, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                            std::uint32_t* responseLength) {
  lpaLogMessage(LPA_LOG_DEB, "_buildAndSendApduCase4(...)");
  const bool ok = Exchange(apdu, sw, response, capacity, responseLength);
  lpaLogMessage(LPA_LOG_DEB, "_buildAndSendApduCase4(...) => return %s", Verdict(ok));
  return ok;
}

bool buildAndSendApduCase4(const RawDataObject* apdu, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                           std::uint32_t* responseLength) {
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendApduCase4(...)");
  const bool ok = _buildAndSendApduCase4(apdu, sw, response, capacity, responseLength);
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendApduCase4(...) => return %s", Verdict(ok));
  return ok;
}

// A failed exchange leaves the previous SELECT data in g_selectResponse, so look at the result
// before reading the buffer.
bool buildAndSendApduCase4Ex(std::uint16_t* sw, std::uint32_t* responseLength) {
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendApduCase4Ex(...)");
  RawDataObject* select = rawDataObject_create(kSelectIsdr, sizeof kSelectIsdr);
  const bool ok = select && _buildAndSendApduCase4(select, sw, g_selectResponse, sizeof g_selectResponse, responseLength);
  rawDataObject_free(select);
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendApduCase4Ex(...) => return %s", Verdict(ok));
  return ok;
}

// Unlike the single-APDU senders, this one accepts a null responseLength.
bool buildAndSendStoreDataCase4(const RawDataObject* request, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                                std::uint32_t* responseLength) {
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendStoreDataCase4(...)");
  bool ok = false;
  if (!request || !sw) {
    lpaLogMessage(LPA_LOG_ERR, "buildAndSendStoreDataCase4() - Invalid NULL parameter!");
  } else if (!request->data || request->size == 0) {
    lpaLogMessage(LPA_LOG_ERR, "buildAndSendStoreDataCase4() - Invalid NULL or zero length parameter!");
  } else {
    // P1, P2 and Lc (indexes 2 to 4) are rewritten for every block; class and instruction stay.
    std::uint8_t header[5] = {0x80, 0xE2, 0x91, 0x00, 0x00};
    if (request->size <= kStoreDataBlock) lpaLogMessage(LPA_LOG_DEB, "Sending StoreData in one APDU ...");
    else lpaLogMessage(LPA_LOG_INF, "Sending StoreData with more than one APDU ...");
    std::uint32_t length = 0;
    // Exchange refuses a null length pointer, so a local one takes the value when the caller wants
    // none.
    std::uint32_t* lengthOut = responseLength ? responseLength : &length;
    ok = true;
    // A request of 600 bytes goes out as blocks of 255, 255 and 90 with P1 11, 11, 91 and P2 0, 1,
    // 2. The loop stops at the first failed exchange, when the card may already hold the earlier
    // blocks.
    for (std::uint32_t start = 0, block = 0; ok && start < request->size; start += kStoreDataBlock, ++block) {
      const std::uint32_t n = request->size - start < kStoreDataBlock ? request->size - start : kStoreDataBlock;
      // Using >= marks a block that ends exactly at the end as the last one: 510 bytes make two
      // full blocks and no empty third.
      const bool last = start + n >= request->size;
      header[2] = last ? 0x91 : 0x11;
      header[3] = static_cast<std::uint8_t>(block & 0xFF);
      header[4] = static_cast<std::uint8_t>(n);
      RawDataObject* apdu = rawDataObject_create(header, sizeof header);
      if (!apdu || !rawDataObject_appendRawDataArray(apdu, request->data + start, n)) {
        rawDataObject_free(apdu);
        lpaLogMessage(LPA_LOG_ERR, request->size <= kStoreDataBlock ? "buildAndSendStoreDataCase4() - apduStoreData object NULL : APDU not send !"
                                                                    : "buildAndSendStoreDataCase4() - Insufficient memory resources!");
        ok = false;
        break;
      }
      // The blocks share one set of outputs, so after the loop the status word, data and length
      // are those of the last block sent.
      ok = buildAndSendApduCase4(apdu, sw, response, capacity, lengthOut);
      rawDataObject_free(apdu);
    }
  }
  lpaLogMessage(LPA_LOG_DEB, "buildAndSendStoreDataCase4(...) => return %s", Verdict(ok));
  return ok;
}
