// Loading the bound profile package: its main objects checked, then sent to
// the eUICC segment by segment, each as its own STORE DATA command, until the
// card answers with its Profile Installation Result.
#pragma once

#include <cstdint>

#include "core/lpa_es10b.h"
#include "core/lpa_server_data.h"

struct LpaPirRecord {
  std::uint8_t present;
  HexBase64Pair pair;  // the PIR bytes (at most 400) and their Base64 text
};

inline constexpr std::uint32_t kLpaPirMax = 400;

bool lpaManagerES10b_LoadBoundProfilePackage(const LpaServerData* data, LpaPirRecord* pir, std::uint8_t* bppError);
bool _checkBoundProfilePackageMainObjects(const std::uint8_t* bf36Value, std::uint32_t length);
bool _isPIRContainsSuccessResult(const LpaPirRecord* pir);
// The tag-and-length header of a segment, in the definite form with the
// fewest bytes; its size (2 to 6 bytes).
std::uint32_t lpaSegmentHeader(std::uint16_t tag, std::uint32_t length, std::uint8_t out[6]);
