// The card steps of a download (ES10a and ES10b): the challenge and
// euiccInfo1, the configured addresses, AuthenticateServer, PrepareDownload,
// CancelSession and the rules authorisation table. Each sends one request
// through STORE DATA, checks the status word and the response's shape, and
// keeps what the next server request needs as raw bytes and Base64 text.
// The exchanges that carry secrets (the matching ID in ctxParams1, the
// confirmation-code hash) are logged by length only.
#pragma once

#include <cstdint>

#include "core/lpa_api.h"
#include "core/lpa_server_data.h"
#include "core/rawdata_object.h"

struct HexBase64Pair {
  RawDataObject* raw;
  RawDataObject* base64;  // NUL-terminated; its size counts the NUL
};

struct EuiccConfiguredAddresses {
  std::uint8_t data[384];
  std::uint32_t length;
};

struct CancelSessionResponse {
  std::uint8_t ok;
  std::uint8_t data[160];
  std::uint32_t length;
};

inline constexpr std::uint32_t kLpaCardResponseBuffer = 8192;
inline constexpr std::uint32_t kLpaPairSmall = 384;
inline constexpr std::uint32_t kLpaPairLarge = 4500;

bool _storeHexBase64StructureRawDataPair(HexBase64Pair* pair, const std::uint8_t* bytes, std::uint32_t size,
                                         std::uint32_t maximum);
void lpaFreeHexBase64Pair(HexBase64Pair* pair);
bool lpaIsCancelReasonValid(std::int32_t reason);

bool lpaManagerES10b_GetEuiccChallenge(HexBase64Pair* challenge);
bool lpaManagerES10b_GetEuiccInfo1(HexBase64Pair* info);
bool _getEUICCconfiguredAddresses(EuiccConfiguredAddresses* addresses);
bool lpaManagerGetSMDPAddress(LpaServerAddress* address);
bool lpaManagerGetSMDSAddress(LpaServerAddress* address);
bool lpaManagerSetDefaultSMDPAddress(const char* address);
bool lpaManagerES10b_AuthenticateServer(const LpaServerData* data, const RawDataObject* ctxParams1, HexBase64Pair* out);
bool lpaManagerES10b_PrepareDownload(const LpaServerData* data, const char* hashCc, HexBase64Pair* out);
bool lpaManagerES10b_CancelSession(const char* transactionId, std::int32_t reason, CancelSessionResponse* out);
bool lpaManagerES10b_GetRAT(RawDataObject** rat);
