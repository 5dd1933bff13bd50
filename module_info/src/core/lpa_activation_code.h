// The activation code of a profile download ("1$address$matchingId[$oid[$1]]"),
// the server-address rule that every address a URL is built from must pass,
// and the hashed confirmation code.
#pragma once

#include <cstddef>
#include <cstdint>

struct LpaActivationCode {
  char smdpAddress[128];  // at most 127 characters
  char matchingId[255];   // at most 254 characters; may be empty
  char oid[128];          // empty when absent
  char ccRequired[2];     // "1" or empty
};

inline constexpr std::size_t kLpaActivationCodeMin = 5;
inline constexpr std::size_t kLpaActivationCodeMax = 518;

bool _checkActivationCodeValid(const char* activationCode);
// Element n (1 = the address) into output, NUL-terminated; false when the
// code has fewer "$" than n, and (truncated) when it does not fit.
bool _extractElementFromActivationCode(const char* activationCode, int elementNumber, char* output,
                                       std::uint32_t outputSize);
// Parses and checks the code; records LPA_ERROR_INVALID_ACTIVATION_CODE for
// every fault found. The matching ID is never logged.
bool _parseActivationCode(const char* activationCode, LpaActivationCode* parsed);

// A server address is a host name or an IP address with an optional port:
// no "/", "@", "?", "#", blank or control character, so that nothing in it
// can turn the URL built from it towards another host or path.
bool lpaIsPlainServerAddress(const char* address, std::size_t length);

// The 64 upper-case hex digits of SHA-256(SHA-256(code) || transaction id
// bytes) and a NUL into output (65 bytes). False for a missing code, a
// transaction id that is not 32 hex digits, or a digest that could not be
// made: no hash is ever given from a failed digest.
bool _computeConfirmationCodeHash(const char* code, std::uint32_t codeLength, const char* transactionId,
                                  char* output);

// "<hidden: N characters>" into buffer, for log lines that would show a secret.
const char* lpaHiddenText(std::size_t length, char* buffer, std::uint32_t size);
