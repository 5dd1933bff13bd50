/* A C program that links the profile assistant with its own card entry: a
 * card that answers the channel opening, the SELECT of the ISD-R, the EID
 * request and the closing. Exits 0 when the EID comes back whole and the
 * error calls answer as they should. */
#include <stdio.h>
#include <string.h>

#include "core/lpa_api.h"

char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

static const char* Answer(const char* text) {
  if (strstr(text, "\"0070000001\"")) return "+CSIM: 6,\"019000\"\rOK";
  if (strstr(text, "A4040010")) return "+CSIM: 4,\"9000\"\rOK";
  if (strstr(text, "BF3E035C015A"))
    return "+CSIM: 46,\"BF3E125A10890490321234512345123456789012359000\"\rOK";
  if (strstr(text, "\"0070800100\"")) return "+CSIM: 4,\"9000\"\rOK";
  return "\r\nERROR\r\n";
}

int32_t pciot_lpa_write(const char* text, int32_t length) {
  memset(LpaModemReplyBuffer, 0, sizeof LpaModemReplyBuffer);
  strncpy(LpaModemReplyBuffer, Answer(text), sizeof LpaModemReplyBuffer - 1);
  return length;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  LpaEid eid;
  memset(&eid, 0, sizeof eid);
  if (!lpaInitialize(folder)) {
    fprintf(stderr, "initialisation failed: 0x%X\n", (unsigned)lpaGetErrorCode());
    return 1;
  }
  const bool got = lpaGetEID(&eid);
  const int32_t code = lpaGetErrorCode();
  static const uint8_t expected[16] = {0x89, 0x04, 0x90, 0x32, 0x12, 0x34, 0x51, 0x23,
                                       0x45, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x35};
  int status = 0;
  if (!got || code != 0 || eid.length != 16 || memcmp(eid.eid, expected, 16) != 0) {
    fprintf(stderr, "lpaGetEID: %d, code 0x%X, length %u\n", got, (unsigned)code, eid.length);
    status = 1;
  }
  if (strcmp(lpaGetErrorCodeDescription(0x2006), "LPA_ERROR_SE_MEDIA_NOT_INITIALIZED") != 0) status = 1;
  if (!lpaUninitialize()) status = 1;
  if (lpaGetEID(&eid) || lpaGetErrorCode() != 0x2006 || lpaGetErrorCode() != 0) status = 1;
  if (status == 0) printf("EID read, errors as expected\n");
  return status;
}
