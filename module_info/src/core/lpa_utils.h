// Small conversions shared by the profile assistant: hex text and bytes, a
// big-endian reader, text comparison, the registered-ID OID of a server
// certificate and its dotted text, Base64, and SHA-256.
#pragma once

#include <cstdint>

std::int32_t byteArray2HexStr(const std::uint8_t* bytes, std::uint32_t count, char* text, std::uint32_t size);
bool hexStr2ByteArray(const char* text, std::uint32_t length, std::uint8_t* bytes, std::uint32_t* size);
std::int32_t hexDigit2Value(char c);
bool bigEndianBytes2UInt16(const std::uint8_t* bytes, std::uint32_t count, std::uint16_t* value);
std::int32_t countDollarSigns(const char* text);
bool compareEqualStringIgnoringCase(const char* a, const char* b);
bool extractOIDfromCertificate(const std::uint8_t* certificate, std::uint32_t length, std::uint8_t* oid, std::uint32_t* oidLength);
bool _extractOIDfromCertificateExtensionList(const std::uint8_t* extensions, std::uint32_t length, std::uint8_t* oid,
                                             std::uint32_t* oidLength);
bool convertASN1_OIDtoText(const std::uint8_t* oid, std::uint32_t length, char* text);
bool base64Encode(const std::uint8_t* bytes, std::uint32_t count, char* text, std::uint32_t* textLength, std::uint32_t capacity);
bool base64Decode(const char* text, std::uint32_t length, std::uint8_t* bytes, std::uint32_t* byteCount, std::uint32_t capacity);
// SHA-256 of the data; 32 zero bytes (and a log line) when it cannot be made.
void ComputeSha256(std::uint8_t digest[32], const std::uint8_t* data, std::uint32_t length);
// The same, telling whether the digest was made.
bool lpaComputeSha256(std::uint8_t digest[32], const std::uint8_t* data, std::uint32_t length);

inline constexpr std::uint32_t kLpaOidCapacity = 128;
