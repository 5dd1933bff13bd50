// The assistant's 19 named parameters, their typed setters and getters, and
// the key=value lines of lpa_config.ini, read once per process.
#pragma once

#include <cstdint>

struct LpaParameterRow {
  std::int32_t id;
  const char* name;
  std::int32_t type;
  std::int32_t restricted;
};
extern const LpaParameterRow LpaParameterTable[];

inline constexpr std::uint32_t kLpaReaderNameMax = 63;
inline constexpr std::uint32_t kLpaCertPathMax = 259;
inline constexpr std::uint32_t kLpaDeviceInfoTextMax = 384;
inline constexpr std::uint32_t kLpaConfigLineMax = 1023;

bool lpaManagerSetConfigParameter(const char* name, std::int32_t type, const void* value, bool internal);
bool lpaManagerGetConfigParameter(const char* name, std::int32_t type, void* buffer, std::uint32_t size);
bool lpaManagerIsConfigParameterExist(const char* name, std::int32_t* type, bool* exists, bool* writable);
// Loads lpa_config.ini from `path` (once per process); `opened` tells whether it was read.
bool lpaConfigFileLoad(const char* path, bool* opened);
// Once per process: reader name, certificate path and device information cleared.
void lpaParametersManagerInitialize(void);

bool lpaParameterAddLe(void);
bool lpaParameterRefreshFlag(void);
bool lpaParameterSendPir(void);
const char* lpaParameterCertPath(void);
const std::uint8_t* lpaParameterDeviceInfo(std::int32_t* count);
