/*
 * Takes apart the activation code of a profile download, checks server addresses and computes the
 * confirmation code hash. Parsing first checks length, prefix and the number of "$" signs, then
 * pulls the fields out one by one into fixed-size members, stopping at the first fault. Address
 * and matching ID must be present, though the latter may be empty; the OID and the confirmation
 * flag are optional. A failed parse can leave the earlier fields filled, so the result counts only
 * when the call returns true.
 */
#include "core/lpa_activation_code.h"

#include <cstring>

#include "core/lpa_error.h"
#include "core/lpa_log.h"
#include "core/lpa_rsp_errors.h"
#include "core/lpa_utils.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The OID shape: a first arc 0 to 2, a dot, then digits and dots ending in a digit.
bool OidShapeOk(const char* oid) {
  const std::size_t n = std::strlen(oid);
  if (n < 3 || oid[0] < '0' || oid[0] > '2' || oid[1] != '.' || !IsDigit(oid[2]) || !IsDigit(oid[n - 1]))
    return false;
  for (std::size_t i = 2; i < n; ++i)
    if (!IsDigit(oid[i]) && oid[i] != '.') return false;
  return true;
}

}  // namespace

// Returns its buffer so that the call can stand directly among the arguments of a log line. It is
// given the length alone, not the secret.
const char* lpaHiddenText(std::size_t length, char* buffer, std::uint32_t size) {
  lpaSnprintf(buffer, size, "<hidden: %zu characters>", length);
  return buffer;
}

bool _checkActivationCodeValid(const char* activationCode) {
  // Reading stops one character past the maximum, which is enough to tell that a text is too long
  // without scanning all of it.
  const std::size_t n = activationCode ? strnlen(activationCode, kLpaActivationCodeMax + 1) : 0;
  if (!activationCode || n < kLpaActivationCodeMin || n > kLpaActivationCodeMax) {
    lpaLogMessage(LPA_LOG_ERR, "_checkActivationCodeValid: Invalid Parameter!");
    return false;
  }
  const std::int32_t dollars = countDollarSigns(activationCode);
  // Two "$" are the least, giving address and matching ID; four add the OID and the flag. "1$a$b"
  // is the shortest full form, with the 5 characters of the minimum. An empty address, as in
  // "1$$abc", passes here and is caught by the parser.
  return dollars >= 2 && dollars <= 4 && activationCode[0] == '1' && activationCode[1] == '$';
}

// Element n starts after the nth "$" and runs to the next one or to the end: in "1$host$ABC",
// element 1 is "host" and element 2 is "ABC". An empty element is a success with an empty output.
bool _extractElementFromActivationCode(const char* activationCode, int elementNumber, char* output,
                                       std::uint32_t outputSize) {
  if (!activationCode || !output || outputSize == 0 || elementNumber < 1) {
    lpaLogMessage(LPA_LOG_ERR, "_extractElementFromActivationCode: Invalid Parameter(s)!");
    return false;
  }
  // Also what makes the strchr loop below valid: with fewer separators than steps, strchr would
  // return null and the + 1 would build a bad pointer.
  if (countDollarSigns(activationCode) < elementNumber) {
    lpaLogMessage(LPA_LOG_WAR,
                  "_extractElementFromActivationCode: Not enough '$' separators in Activation Code to find target element");
    return false;
  }
  const char* start = activationCode;
  for (int i = 0; i < elementNumber; ++i) start = std::strchr(start, '$') + 1;
  const char* end = std::strchr(start, '$');
  const std::size_t length = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
  lpaLogMessage(LPA_LOG_DEB, "_extractElementFromActivationCode: Target element found");
  // One byte is kept for the NUL, so a 128-byte member takes up to 127 characters.
  if (length <= outputSize - 1) {
    std::memcpy(output, start, length);
    output[length] = '\0';
    lpaLogMessage(LPA_LOG_DEB, "_extractElementFromActivationCode: Element extracted successfully");
    return true;
  }
  // The cut text is still terminated, but the false result tells the caller not to use it as the
  // full element.
  std::memcpy(output, start, outputSize - 1);
  output[outputSize - 1] = '\0';
  lpaLogMessage(LPA_LOG_ERR, "_extractElementFromActivationCode: Element exceeds output buffer size. Return it truncated.");
  return false;
}

bool _parseActivationCode(const char* activationCode, LpaActivationCode* parsed) {
  lpaLogMessage(LPA_LOG_INF, "Decode and parse Activation Code ...");
  if (!activationCode || !parsed || !_checkActivationCodeValid(activationCode)) {
    lpaLogMessage(LPA_LOG_ERR, "Invalid Activation Code!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    return false;
  }
  // Fields that the code does not carry stay empty strings because of this. A code refused above
  // leaves the caller's struct untouched.
  std::memset(parsed, 0, sizeof *parsed);
  if (!_extractElementFromActivationCode(activationCode, 1, parsed->smdpAddress, sizeof parsed->smdpAddress)) {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : SM-DP server address cannot be found or size exceeds limits.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    return false;
  }
  if (parsed->smdpAddress[0] == '\0') {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : SM-DP server address empty!");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "Activation Code parsing : SM-DP server address found: \"%s\".", parsed->smdpAddress);
  if (!_extractElementFromActivationCode(activationCode, 2, parsed->matchingId, sizeof parsed->matchingId)) {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : MatchingID cannot be found or size exceeds limits.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    // Wipes the truncated matching ID so that no partial value stays behind.
    std::memset(parsed->matchingId, 0, sizeof parsed->matchingId);
    return false;
  }
  // The longest text, for 254 characters, takes 24 characters and a NUL.
  char hidden[48];
  lpaLogMessage(LPA_LOG_INF, "Activation Code parsing : MatchingID found: %s.",
                lpaHiddenText(std::strlen(parsed->matchingId), hidden, sizeof hidden));

  const int dollars = countDollarSigns(activationCode);
  // A missing OID is only worth a warning; with fewer than three "$" the flag is missing too, and
  // the function returns true below.
  if (dollars < 3) {
    lpaLogMessage(LPA_LOG_WAR, "Activation Code parsing : OID cannot be found.");
  } else if (!_extractElementFromActivationCode(activationCode, 3, parsed->oid, sizeof parsed->oid)) {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : OID size exceeds limits.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    std::memset(parsed->oid, 0, sizeof parsed->oid);
    return false;
  } else if (parsed->oid[0] == '\0') {
    // An empty OID is accepted, which lets a code carry the flag without one: "1$host$ABC$$1".
    lpaLogMessage(LPA_LOG_WAR, "Activation Code parsing : OID is empty.");
  } else {
    lpaLogMessage(LPA_LOG_INF, "Activation Code parsing : OID found: \"%s\".", parsed->oid);
    if (!OidShapeOk(parsed->oid)) {
      lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : OID format check failed.");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
      return false;
    }
    lpaLogMessage(LPA_LOG_INF, "Activation Code parsing : OID format check OK");
  }

  // ccRequired stays empty here, which is how the caller sees that the flag was not given.
  if (dollars < 4) {
    lpaLogMessage(LPA_LOG_WAR, "Activation Code parsing : Confirmation Code Required flag cannot be found.");
    return true;
  }
  // ccRequired holds one character and a NUL, so a longer flag such as "11" fails here and not at
  // the comparison below.
  if (!_extractElementFromActivationCode(activationCode, 4, parsed->ccRequired, sizeof parsed->ccRequired)) {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : Confirmation Code Required flag size exceeds limits.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    std::memset(parsed->ccRequired, 0, sizeof parsed->ccRequired);
    return false;
  }
  // The fourth "$" promises a flag, so unlike the OID an empty one is an error.
  if (parsed->ccRequired[0] == '\0') {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : Confirmation Code Required flag is empty.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    return false;
  }
  // Only "1" is a valid flag; to say that no code is required the field is left out, as "0" is
  // refused.
  if (std::strcmp(parsed->ccRequired, "1") != 0) {
    lpaLogMessage(LPA_LOG_ERR, "Activation Code parsing : Confirmation Code Required flag is invalid.");
    lpaSetLastErrorCode(LPA_ERROR_INVALID_ACTIVATION_CODE);
    return false;
  }
  lpaLogMessage(LPA_LOG_INF, "Activation Code parsing : Confirmation Code Required flag check OK.");
  return true;
}

bool lpaIsPlainServerAddress(const char* address, std::size_t length) {
  if (!address || length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and would be refused as
    // control characters. A ":" passes, as the port needs it.
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '@' || c == '?' || c == '#') return false;
  }
  return true;
}

bool _computeConfirmationCodeHash(const char* code, std::uint32_t codeLength, const char* transactionId,
                                  char* output) {
  lpaLogMessage(LPA_LOG_INF, "Confirmation Code Hash calculation...");
  // strnlen looks at no more than 33 characters, enough to tell 32 from longer.
  if (!code || codeLength == 0 || !transactionId || strnlen(transactionId, 33) != 32 || !output) {
    lpaLogMessage(LPA_LOG_ERR, "Confirmation Code Hash calculation : Parameters problem.");
    return false;
  }
  // Input of the second digest: the first digest goes into bytes 0 to 31, the 16 transaction ID
  // bytes into 32 to 47.
  std::uint8_t joined[48];
  std::uint32_t tidBytes = 16;
  if (!hexStr2ByteArray(transactionId, 32, joined + 32, &tidBytes) || tidBytes != 16) {
    lpaLogMessage(LPA_LOG_ERR, "Confirmation Code Hash calculation: Cannot convert TransactionID in hex.");
    return false;
  }
  std::uint8_t digest[32];
  // The order matters: the first call fills the front of joined and the second hashes all 48
  // bytes. If the first fails, || skips the second, and output is not written.
  if (!lpaComputeSha256(joined, reinterpret_cast<const std::uint8_t*>(code), codeLength) ||
      !lpaComputeSha256(digest, joined, sizeof joined)) {
    lpaLogMessage(LPA_LOG_ERR, "Confirmation Code Hash calculation: the digest could not be made.");
    return false;
  }
  static const char kHex[] = "0123456789ABCDEF";
  // High half first, so the byte 0xA7 becomes "A7" and 32 bytes become 64 digits.
  for (int i = 0; i < 32; ++i) {
    output[2 * i] = kHex[digest[i] >> 4];
    output[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  output[64] = '\0';
  lpaLogMessage(LPA_LOG_INF, "Confirmation Code Hash calculation done.");
  return true;
}
