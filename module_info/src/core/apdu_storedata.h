// The APDU case-4 and STORE DATA layer: every request to the ISD-R framed as
// one or more STORE DATA command APDUs (blocks of at most 255 bytes), with
// Le appended when the addLeToApduCase4 parameter says so, and the SELECT of
// the ISD-R.
#pragma once

#include <cstdint>

#include "core/rawdata_object.h"

inline constexpr std::uint32_t kStoreDataBlock = 255;
inline constexpr std::uint32_t kApduTransmitCapacity = 8192;
inline constexpr std::uint32_t kSelectResponseSize = 256;

bool buildAndSendStoreDataCase4(const RawDataObject* request, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                                std::uint32_t* responseLength);
bool buildAndSendApduCase4(const RawDataObject* apdu, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                           std::uint32_t* responseLength);
bool buildAndSendApduCase4Ex(std::uint16_t* sw, std::uint32_t* responseLength);
bool _buildAndSendApduCase4(const RawDataObject* apdu, std::uint16_t* sw, std::uint8_t* response, std::uint32_t capacity,
                            std::uint32_t* responseLength);
// The data of the last SELECT response.
const std::uint8_t* lpaSelectResponseBuffer(void);
