// ES10c profile management against the ISD-R: the profile count, the full
// and compact profile lists, the EID, the memory reset, enable, disable and
// delete by ICCID, and the nickname.
#pragma once

#include <cstdint>

#include "core/bertlv_object.h"
#include "core/lpa_api.h"

inline constexpr std::uint32_t kLpaProfileRawMax = 1300;
inline constexpr std::uint32_t kLpaCountResponseSize = 768;
inline constexpr std::uint32_t kLpaSharedResponseSize = 8192;

enum LpaProfileOperation : std::uint16_t { LPA_PROFILE_ENABLE = 0xBF31, LPA_PROFILE_DISABLE = 0xBF32, LPA_PROFILE_DELETE = 0xBF33 };

bool lpaManagerES10c_GetProfilesInfo(LpaProfileInfoList* list, bool* retryAllowed, bool compact);
bool lpaManagerES10c_GetProfilesInfoCompact(LpaProfileInfoList* list, bool* retryAllowed);
bool lpaManagerGetProfilesNumber(std::uint32_t* count);
bool lpaManagerES10c_GetProfilesNumber(std::uint32_t* count);
bool lpaManagerES10c_GetEID(LpaEid* eid);
bool lpaManagerES10c_MemoryReset(const std::uint8_t* options, std::uint32_t length);
bool _doProfileOperationByIccid(std::uint16_t operation, const std::uint8_t* iccid, std::uint32_t iccidLength);
bool lpaManagerES10c_SetNickname(const std::uint8_t* iccid, std::uint32_t iccidLength, const std::uint8_t* nickname,
                                 std::uint32_t nicknameLength);
// The response parsers. `store` off only counts the E3 entries into `reported`.
bool _extractDataFromGetProfileInfoRawData(LpaProfileInfoList* list, const std::uint8_t* data, std::uint32_t length, bool store,
                                           bool compact);
bool _updateProfileInfoFromBerTLV(void* entry, const BerTLV* e3, bool compact);
