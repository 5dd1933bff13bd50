/*
 * Owns the one secure-element medium and passes calls to its table, answering false when the
 * medium or the operation is absent. A transmit checks the connection, lets the driver write the
 * reply to SeMediaResponseBuffer, and for 61xx gathers the remaining pieces behind the first.
 * Initialize and a successful Connect must come before it. The next transmit overwrites the
 * buffer, so a caller must take its reply first.
 */
#include "driver/semedia_manager.h"

#include <cstring>

#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "driver/semedia_genericmodem.h"

std::uint8_t SeMediaResponseBuffer[kSeMediaResponseSize];

namespace {

TSEMedia* g_media = nullptr;
char g_readerName[64] = {};

bool IsSuccessSw(std::uint8_t sw1, std::uint8_t sw2) { return (sw1 == 0x90 && sw2 == 0x00) || sw1 == 0x91; }

// After a failed transmit: a removed card closes the connection.
void CheckStatusAfterFailure() {
  lpaLogMessage(LPA_LOG_WAR, "Error during transmitAPDU process => Check Status...");
  std::uint32_t status = 0;
  // Only the exact removed value leads to a disconnect; after other failures the connection is
  // left as it is.
  if (g_media->GetStatus && g_media->GetStatus(g_media, &status) && status == kSeMediaStatusRemoved) {
    lpaLogMessage(LPA_LOG_WAR, "Card removed -> do disconnect !");
    seMediaManagerDisconnect();
  }
}

}  // namespace

// Hands out the buffer itself: text written there is what the next Connect passes to the driver.
char* seMediaManagerReaderName(void) { return g_readerName; }

bool seMediaManagerInitialize(void) {
  if (g_media) return false;
  g_media = New_SEMediaGenericModem();
  return g_media != nullptr;
}

// Frees the medium without disconnecting, so Disconnect has to come first if a channel is open.
bool seMediaManagerUninitialize(void) {
  if (!g_media) return false;
  Delete_SEMediaGenericModem(g_media);
  g_media = nullptr;
  return true;
}

bool seMediaManagerIsInitialized(void) { return g_media != nullptr; }

bool seMediaManagerSetCallbackEventExecutionError(LpaEventExecutionErrorCallback callback) {
  return g_media && g_media->SetCallbackEventExecutionError && g_media->SetCallbackEventExecutionError(g_media, callback);
}

bool seMediaManagerEstablishContext(void) { return g_media && g_media->EstablishContext && g_media->EstablishContext(g_media); }
bool seMediaManagerReleaseContext(void) { return g_media && g_media->ReleaseContext && g_media->ReleaseContext(g_media); }
bool seMediaManagerIsContextEstablished(void) {
  return g_media && g_media->IsContextEstablished && g_media->IsContextEstablished(g_media);
}

bool seMediaManagerListReader(char* buffer, std::uint32_t size, std::int32_t* count) {
  return g_media && g_media->ListReader && g_media->ListReader(g_media, buffer, size, count);
}

bool seMediaManagerConnect(void) { return g_media && g_media->Connect && g_media->Connect(g_media, g_readerName); }
bool seMediaManagerIsConnected(void) { return g_media && g_media->IsConnected && g_media->IsConnected(g_media); }

bool seMediaManagerDisconnect(void) {
  if (!g_media) return false;
  if (!g_media->Disconnect) {
    lpaLogMessage(LPA_LOG_WAR, "_seMedia->seMediaDisconnect is NULL !");
    return false;
  }
  return g_media->Disconnect(g_media);
}

// On entry size is the room the caller accepts, on return the reply's length with its status word.
// True does not mean that the card agreed: a 61xx chain with an unexpected end gives true and size
// 0, so callers must check both.
bool seMediaManagerTransmitApdu(const std::uint8_t* apdu, std::uint32_t length, std::uint32_t* size) {
  if (!apdu || !size) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid NULL parameter !");
    return false;
  }
  if (!g_media || !g_media->TransmitApdu || !seMediaManagerIsConnected()) {
    lpaLogMessage(LPA_LOG_ERR, "_seMedia->seMediaTransmitApdu NULL or failed at seMediaManagerIsConnected()!");
    return false;
  }
  const std::uint32_t capacity = *size < kSeMediaResponseSize ? *size : kSeMediaResponseSize;
  std::uint32_t got = capacity;
  if (!g_media->TransmitApdu(g_media, apdu, length, SeMediaResponseBuffer, &got)) {
    lpaLogMessage(LPA_LOG_ERR, "_seMedia->seMediaTransmitApdu return false!");
    *size = 0;
    CheckStatusAfterFailure();
    return false;
  }
  if (got < 2) {
    lpaLogMessage(LPA_LOG_ERR, "Apdu response size < 2 bytes!");
    *size = got;
    return true;
  }
  std::uint8_t sw1 = SeMediaResponseBuffer[got - 2];
  std::uint8_t sw2 = SeMediaResponseBuffer[got - 1];
  // 6Cxx carries the correct Le in its second byte; the reply is handed back for the caller to act
  // on.
  if (sw1 == 0x6C) {
    lpaLogMessage(LPA_LOG_DEB, "APDU R - SW is 6C.XX type");
    *size = got;
    return true;
  }
  if (sw1 != 0x61) {
    *size = got;
    return true;
  }
  // 61xx: xx more bytes wait; fetch them with GET RESPONSE, piece after piece.
  std::uint32_t kept = got - 2;
  // Each piece lands on the previous status word, so the data joins without a gap. If the first
  // reply has 258 bytes and ends in 61 10, kept is 256; a further 18 bytes ending in 90 00 give a
  // size of 274.
  while (true) {
    // sw2 serves as Le, so 61 10 asks for 16 bytes. The class stays 00 because the driver adds the
    // channel.
    const std::uint8_t getResponse[5] = {0x00, 0xC0, 0x00, 0x00, sw2};
    // Goes in as the space left and comes back as the piece's length, status word included.
    std::uint32_t room = capacity - kept;
    if (room < 2) {
      lpaLogMessage(LPA_LOG_WAR, "90.00 or 91.xx or 61.XX Status Word expected !");
      *size = 0;
      return true;
    }
    if (!g_media->TransmitApdu(g_media, getResponse, sizeof getResponse, SeMediaResponseBuffer + kept, &room)) {
      *size = 0;
      CheckStatusAfterFailure();
      return false;
    }
    if (room < 2) {
      *size = 0;
      return true;
    }
    sw1 = SeMediaResponseBuffer[kept + room - 2];
    sw2 = SeMediaResponseBuffer[kept + room - 1];
    if (sw1 == 0x61) {
      kept += room - 2;
      continue;
    }
    if (IsSuccessSw(sw1, sw2)) {
      *size = kept + room;
      return true;
    }
    // This ending alone sets an error code, which tells it apart from other chains that return
    // size 0.
    if (sw1 == 0x6D && sw2 == 0x00) {
      lpaLogMessage(LPA_LOG_WAR, "SW 0x6D00 detected in chained GetResponse()!");
      lpaSetLastErrorCode(SE_MEDIA_E_CHAINING_GET_RESPONSE);
    } else {
      lpaLogMessage(LPA_LOG_WAR, "90.00 or 91.xx or 61.XX Status Word expected !");
    }
    *size = 0;
    return true;
  }
}
