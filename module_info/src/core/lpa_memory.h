// The monitored allocator: the profile assistant's only heap functions.
// Every block carries guard tags, a fill pattern and its place in a table of
// live blocks and of the source places that made them; six rules can make it
// refuse allocations so that failure paths can be exercised.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kLpaMemoryOverhead = 18;
inline constexpr int kLpaMemoryBlockEntries = 4096;
inline constexpr int kLpaMemorySiteEntries = 1024;

enum LpaMemoryRule : std::uint8_t {
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_EQ = 1,
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_GT = 2,
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_GE = 3,
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_EQ = 4,
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_GT = 5,
  LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_GE = 6,
};

struct LpaMemoryCounters {
  std::int32_t allocCalls;
  std::int32_t freeCalls;
  std::int32_t liveBlocks;
  std::int32_t currentBytes;
  std::int32_t totalBytes;
  std::int32_t maxLiveBlocks;
  std::int32_t maxCurrentBytes;
};

std::uint8_t* _lpaCoreMemoryAlloc(std::uint32_t size, const char* sourceFile, std::int32_t line);
void _lpaCoreMemoryFree(std::uint8_t* area);
bool lpaCoreMemorySetParamGenerateErr(std::uint8_t rule, std::int32_t value);
bool lpaCoreMemoryGetGenerateErr(std::uint8_t rule, std::int32_t* value);
LpaMemoryCounters lpaCoreMemoryCounters(void);

#define LPA_ALLOC(size) _lpaCoreMemoryAlloc(static_cast<std::uint32_t>(size), __FILE__, __LINE__)
#define LPA_FREE(area) _lpaCoreMemoryFree(reinterpret_cast<std::uint8_t*>(area))
