/*
 * Hands out heap areas wrapped in a 16-byte header and a two-byte end tag, and checks these marks
 * when an area comes back. An allocation passes the refusal rules, gets memory from malloc, enters
 * the live set, then takes a site entry and a block entry whose index goes into the header. A free
 * looks the address up in the live set before it reads the header, and then undoes those records.
 * A failed tag check is logged and the block is not given back to the system. The log allocates
 * here for long messages, so the two modules call each other.
 */
#include "core/lpa_memory.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/lpa_log.h"

namespace {

constexpr std::uint8_t kBegin0 = 0xA5, kBegin1 = 0x5A;
constexpr std::uint8_t kMiddle0 = 0x16, kMiddle1 = 0x64;
constexpr std::uint8_t kEnd0 = 0xAA, kEnd1 = 0x55;
constexpr std::uint8_t kAllocated = 0x11, kFreed = 0x22;
constexpr std::uint8_t kFill = 0xBD;
// Marks a block without a table entry. It fills the header's three index bytes, and it lies
// outside both tables, so the range checks on index and site reject it.
constexpr std::uint32_t kNone = 0xFFFFFF;
// Layout: begin tag at 0-1, size at 2-5, state at 6, block index at 7-9, zeros at 10-13, middle
// tag at 14-15. The area follows at 16, and with the two end tag bytes this makes the 18 of
// kLpaMemoryOverhead.
constexpr int kHeader = 16;
// Areas given back, remembered for the "already free" report.
constexpr std::size_t kFreedRemembered = 4096;

struct BlockEntry {
  std::uint8_t* header;
  std::int32_t size;
  std::int32_t site;
};

// The count is the number of registered live blocks from this place. At 0 the entry is free and
// may be taken over by another place.
struct SiteEntry {
  char file[64];
  std::int32_t line;
  std::int32_t count;
};

BlockEntry* g_blocks = nullptr;
// The free entries of the block table, lowest index on top.
std::int32_t* g_freeBlocks = nullptr;
std::int32_t g_freeBlockCount = 0;
SiteEntry* g_sites = nullptr;
// totalBytes only adds up, currentBytes and liveBlocks fall again on a free, and the max fields
// hold their peaks.
LpaMemoryCounters g_counters = {};
std::int32_t g_rules[7] = {};

// The allocator's own record of every live area (registered in the block
// table or not): an open-addressed set of area addresses on the system heap.
std::uintptr_t* g_live = nullptr;
std::size_t g_liveSlots = 0;
// Rises with each insertion and is not lowered on a free, so it is at least the number of slots
// that are not 0. LiveGrow counts it afresh.
std::size_t g_liveUsed = 0;
// Stands in a slot whose area was freed. A 0 there would end a probe early and hide addresses
// stored further along.
constexpr std::uintptr_t kTombstone = 1;
// Areas this allocator gave back, most recent last.
std::uintptr_t g_freed[kFreedRemembered] = {};
std::size_t g_freedNext = 0;

const char* const kRuleNames[7] = {
    "",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_EQ",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_GT",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_COUNTER_GE",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_EQ",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_GT",
    "LPA_CORE_MEMORY_GENERATE_ERR_IF_MEMORY_SIZE_REQUESTED_GE",
};

std::size_t Hash(std::uintptr_t p) { return static_cast<std::size_t>((p >> 4) * 0x9E3779B97F4A7C15ull); }

bool LiveInsert(std::uintptr_t p);

bool LiveGrow() {
  // The slot count starts at 8192 and doubles, so it stays a power of two, as the masks in
  // LiveInsert and LiveFind need.
  const std::size_t slots = g_liveSlots ? g_liveSlots * 2 : 8192;
  auto* table = static_cast<std::uintptr_t*>(std::calloc(slots, sizeof(std::uintptr_t)));
  if (!table) return false;
  std::uintptr_t* old = g_live;
  const std::size_t oldSlots = g_liveSlots;
  g_live = table;
  g_liveSlots = slots;
  g_liveUsed = 0;
  // Tombstones are left behind here. The old table was at most half used, so these insertions
  // cannot trigger another growth.
  for (std::size_t i = 0; i < oldSlots; ++i)
    if (old[i] > kTombstone) LiveInsert(old[i]);
  std::free(old);
  return true;
}

bool LiveInsert(std::uintptr_t p) {
  // Keeps at least half the slots at 0, which is what ends the loop below. The 4097th insertion
  // into 8192 slots makes the table grow first. There is no search for duplicates: the caller
  // passes an address malloc has just returned, which is not live yet.
  if ((g_liveUsed + 1) * 2 > g_liveSlots && !LiveGrow()) return false;
  for (std::size_t i = Hash(p) & (g_liveSlots - 1);; i = (i + 1) & (g_liveSlots - 1)) {
    if (g_live[i] <= kTombstone) {
      g_live[i] = p;
      ++g_liveUsed;
      return true;
    }
  }
}

std::size_t LiveFind(std::uintptr_t p) {
  if (!g_liveSlots) return SIZE_MAX;
  for (std::size_t i = Hash(p) & (g_liveSlots - 1), n = 0; n < g_liveSlots; i = (i + 1) & (g_liveSlots - 1), ++n) {
    if (g_live[i] == p) return i;
    if (g_live[i] == 0) return SIZE_MAX;
  }
  return SIZE_MAX;
}

// Covers the last 4096 frees. malloc may hand out such an address again, so the answer means
// something only after LiveFind has failed.
bool WasFreed(std::uintptr_t p) {
  for (auto f : g_freed)
    if (f == p) return true;
  return false;
}

unsigned long Addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

std::uint32_t Read24(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]; }
std::uint32_t Read32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The count already includes the current call. With a value of 5, rule 1 refuses the fifth call
// alone, rule 2 refuses from the sixth on and rule 3 from the fifth on. Rules 4 to 6 compare the
// size in the same way, and a value of 0 or less switches a rule off.
bool Refused(std::uint32_t size) {
  const std::int32_t count = g_counters.allocCalls;
  const std::int64_t s = size;
  for (int rule = 1; rule <= 6; ++rule) {
    const std::int32_t v = g_rules[rule];
    if (v <= 0) continue;
    switch (rule) {
      case 1: if (count == v) return true; break;
      case 2: if (count > v) return true; break;
      case 3: if (count >= v) return true; break;
      case 4: if (s == v) return true; break;
      case 5: if (s > v) return true; break;
      case 6: if (s >= v) return true; break;
    }
  }
  return false;
}

// The last 63 characters of the source path.
void CutName(char out[64], const char* file) {
  const std::size_t n = std::strlen(file);
  const char* from = n > 63 ? file + (n - 63) : file;
  std::memcpy(out, from, std::strlen(from) + 1);
}

// The site entry a source place used last, looked at before the table is
// walked: most allocations come from a few places.
std::int32_t g_siteHint[kLpaMemorySiteEntries];

// Returns the index of the place's entry and adds one to its count, which the caller must take
// back if the block is not registered. With the table full it returns kNone.
std::int32_t FindSite(const char* file, std::int32_t line) {
  char cut[64];
  CutName(cut, file);
  const std::size_t hint = (static_cast<std::size_t>(line) * 31u + std::strlen(cut)) % kLpaMemorySiteEntries;
  // Hints are stored as index plus one, so the initial 0 means no hint. Different places can share
  // a hint slot, which is why line and name are compared in full before it is used.
  const std::int32_t h = g_siteHint[hint];
  if (h > 0 && g_sites[h - 1].count > 0 && g_sites[h - 1].line == line && std::strcmp(g_sites[h - 1].file, cut) == 0) {
    ++g_sites[h - 1].count;
    return h - 1;
  }
  for (int i = 0; i < kLpaMemorySiteEntries; ++i)
    if (g_sites[i].count > 0 && g_sites[i].line == line && std::strcmp(g_sites[i].file, cut) == 0) {
      ++g_sites[i].count;
      g_siteHint[hint] = i + 1;
      return i;
    }
  // Searched only after the whole table had no match, because a free entry may come before the one
  // in use for this place.
  for (int i = 0; i < kLpaMemorySiteEntries; ++i)
    if (g_sites[i].count == 0) {
      std::memcpy(g_sites[i].file, cut, sizeof cut);
      g_sites[i].line = line;
      g_sites[i].count = 1;
      g_siteHint[hint] = i + 1;
      lpaLogMessage(LPA_LOG_VER, "[LPASDKMEM] _lpaCoreMemoryAlloc() => Using entry <%d> on _ptrMemoryAllocationInformation object", i);
      return i;
    }
  lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryAlloc() => Unable to obtain a free entry on _ptrMemoryAllocationInformation object !");
  return static_cast<std::int32_t>(kNone);
}

// Finds the registered block with the highest header address below the given one, since a write
// past the end of that block is a likely cause of a damaged begin tag.
void ReportBlockBefore(const std::uint8_t* header) {
  const BlockEntry* before = nullptr;
  if (g_blocks)
    for (int i = 0; i < kLpaMemoryBlockEntries; ++i)
      if (g_blocks[i].header && g_blocks[i].header < header && (!before || g_blocks[i].header < before->header))
        before = &g_blocks[i];
  if (!before) return;
  lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] Memory block before at real memory @ 0x%08lX (%d bytes)", Addr(before->header), before->size);
  if (before->site >= 0 && before->site < kLpaMemorySiteEntries)
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] Memory block before allocated at %s:%d", g_sites[before->site].file, g_sites[before->site].line);
}

}  // namespace

std::uint8_t* _lpaCoreMemoryAlloc(std::uint32_t size, const char* sourceFile, std::int32_t line) {
  // The tables come from calloc, not from this allocator, which could not yet serve them. A table
  // that cannot be made on this first call is not tried again, and the check after malloc then
  // turns down each later request.
  if (g_counters.allocCalls == 0) {
    if (!g_blocks) g_blocks = static_cast<BlockEntry*>(std::calloc(kLpaMemoryBlockEntries, sizeof(BlockEntry)));
    if (!g_freeBlocks) {
      g_freeBlocks = static_cast<std::int32_t*>(std::calloc(kLpaMemoryBlockEntries, sizeof(std::int32_t)));
      // Pushing 4095 first and 0 last makes the first block take entry 0. Later the entry freed
      // last is reused first.
      if (g_freeBlocks)
        for (int i = 0; i < kLpaMemoryBlockEntries; ++i) g_freeBlocks[g_freeBlockCount++] = kLpaMemoryBlockEntries - 1 - i;
    }
    if (!g_sites) g_sites = static_cast<SiteEntry*>(std::calloc(kLpaMemorySiteEntries, sizeof(SiteEntry)));
  }
  ++g_counters.allocCalls;
  if (size == 0) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryAlloc() => No memory allocation for 0 bytes !!");
    return nullptr;
  }
  if (Refused(size)) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryAlloc() do not allocate memory as requested");
    return nullptr;
  }
  // The limit keeps the 32-bit sum from wrapping round to a tiny block: the largest size let
  // through is 4294967277.
  auto* header = static_cast<std::uint8_t*>(size <= UINT32_MAX - kLpaMemoryOverhead ? std::malloc(size + kLpaMemoryOverhead) : nullptr);
  if (!header || !g_blocks || !g_sites || !g_freeBlocks) {
    std::free(header);
    lpaLogMessage(LPA_LOG_ERR, "[LPASDKMEM] _lpaCoreMemoryAlloc() do not allocate memory ( requested %d bytes)", static_cast<int>(size));
    return nullptr;
  }
  std::uint8_t* area = header + kHeader;
  // Done before the header is written and the tables are touched, so a failure has only the malloc
  // to undo. Without this record _lpaCoreMemoryFree would turn the area away.
  if (!LiveInsert(reinterpret_cast<std::uintptr_t>(area))) {
    std::free(header);
    lpaLogMessage(LPA_LOG_ERR, "[LPASDKMEM] _lpaCoreMemoryAlloc() do not allocate memory ( requested %d bytes)", static_cast<int>(size));
    return nullptr;
  }
  header[0] = kBegin0;
  header[1] = kBegin1;
  // Most significant byte first, as Read32 expects: a size of 300 is stored as 00 00 01 2C.
  header[2] = static_cast<std::uint8_t>(size >> 24);
  header[3] = static_cast<std::uint8_t>(size >> 16);
  header[4] = static_cast<std::uint8_t>(size >> 8);
  header[5] = static_cast<std::uint8_t>(size);
  header[6] = kAllocated;
  std::memset(header + 10, 0, 4);
  header[14] = kMiddle0;
  header[15] = kMiddle1;
  std::uint32_t index = kNone;
  if (sourceFile) {
    const std::int32_t site = FindSite(sourceFile, line);
    if (g_freeBlockCount > 0) {
      const std::int32_t i = g_freeBlocks[--g_freeBlockCount];
      g_blocks[i] = {header, static_cast<std::int32_t>(size), site};
      index = static_cast<std::uint32_t>(i);
    } else {
      lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryAlloc() => Unable to obtain a free entry on _ptrMemoryBlockInformation object !");
      // Takes back the count from FindSite: without a block entry, the free has no way to find the
      // site and lower it.
      if (site >= 0 && site < kLpaMemorySiteEntries) --g_sites[site].count;
    }
  }
  header[7] = static_cast<std::uint8_t>(index >> 16);
  header[8] = static_cast<std::uint8_t>(index >> 8);
  header[9] = static_cast<std::uint8_t>(index);
  lpaLogMessage(LPA_LOG_VER, "[LPASDKMEM] _lpaCoreMemoryAlloc(%d bytes) => mem:0x%08lX (real memory @ 0x%08lX)", static_cast<int>(size),
                Addr(header), Addr(area));
  // The fill lets the free estimate how much of the area's end was not written.
  std::memset(area, kFill, size);
  area[size] = kEnd0;
  area[size + 1] = kEnd1;
  g_counters.totalBytes += static_cast<std::int32_t>(size);
  ++g_counters.liveBlocks;
  g_counters.currentBytes += static_cast<std::int32_t>(size);
  if (g_counters.liveBlocks > g_counters.maxLiveBlocks) {
    g_counters.maxLiveBlocks = g_counters.liveBlocks;
    lpaLogMessage(LPA_LOG_VER, "[LPASDKMEM] _lpaCoreMemoryAlloc() => maxMemoryBlockAllocated updated to %d ", g_counters.maxLiveBlocks);
  }
  lpaLogMessage(LPA_LOG_DEB, "[LPASDKMEM] Current MemoAllocated %d", g_counters.currentBytes);
  if (g_counters.currentBytes > g_counters.maxCurrentBytes) {
    g_counters.maxCurrentBytes = g_counters.currentBytes;
    lpaLogMessage(LPA_LOG_VER, "[LPASDKMEM] _lpaCoreMemoryAlloc() => maxMemoryAllocated updated to %d bytes", g_counters.maxCurrentBytes);
  }
  return area;
}

void _lpaCoreMemoryFree(std::uint8_t* area) {
  ++g_counters.freeCalls;
  if (!area) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => try to free NULL memory block");
    lpaLogFlush();
    return;
  }
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(area);
  // The slot is used again at the end, so nothing in between may insert into the live set, as
  // LiveGrow moves the entries. The messages logged here are far shorter than the 1024 characters
  // at which OpPrint starts to allocate.
  const std::size_t slot = LiveFind(key);
  // Only areas in the allocator's own record are read: anything else would
  // be read out of its bounds, or after it went back to the system.
  std::uint8_t* header = area - kHeader;
  if (slot == SIZE_MAX) {
    if (WasFreed(key)) {
      lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => memory block 0x%08lX (real memory @ 0x%08lX) already free",
                    Addr(header), Addr(area));
    } else {
      lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => invalid Begin Tag for memory block 0x%08lX (real memory @ 0x%08lX)",
                    Addr(header), Addr(area));
      ReportBlockBefore(header);
    }
    lpaLogFlush();
    return;
  }
  // The address is known to be live, so a wrong tag here means the header was overwritten.
  if (header[0] != kBegin0 || header[1] != kBegin1) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => invalid Begin Tag for memory block 0x%08lX (real memory @ 0x%08lX)",
                  Addr(header), Addr(area));
    ReportBlockBefore(header);
    lpaLogFlush();
    return;
  }
  if (header[6] != kAllocated) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => memory block 0x%08lX (real memory @ 0x%08lX) already free",
                  Addr(header), Addr(area));
    lpaLogFlush();
    return;
  }
  const std::uint32_t size = Read32(header + 2);
  lpaLogMessage(LPA_LOG_VER, "[LPASDKMEM] _lpaCoreMemoryFree(0x%08lX) => memoryBlockSize:%d - mem:0x%08lX", Addr(area),
                static_cast<int>(size), Addr(header));
  if (header[14] != kMiddle0 || header[15] != kMiddle1) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => invalid Middle Tag for memory block 0x%08lX (real memory @ 0x%08lX)",
                  Addr(header), Addr(area));
    lpaLogFlush();
    return;
  }
  const std::uint32_t index = Read24(header + 7);
  const char* siteFile = nullptr;
  std::int32_t siteLine = 0;
  if (index == kNone) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => memory block 0x%08lX not contains entry on _memoryAllocationInformation object",
                  Addr(header));
  } else if (index < static_cast<std::uint32_t>(kLpaMemoryBlockEntries) && g_blocks[index].header == header) {
    const std::int32_t site = g_blocks[index].site;
    if (site >= 0 && site < kLpaMemorySiteEntries) {
      siteFile = g_sites[site].file;
      siteLine = g_sites[site].line;
      if (g_sites[site].count > 0) --g_sites[site].count;
    } else {
      lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _getMemoryAllocationInformation() => indexMemoryAllocationInfo <%d> is invalid !", site);
    }
    g_blocks[index] = {nullptr, 0, static_cast<std::int32_t>(kNone)};
    g_freeBlocks[g_freeBlockCount++] = static_cast<std::int32_t>(index);
    // A block that fails the end tag check below stays live and can be passed in again; with the
    // index cleared, its entry is not pushed on the free stack twice.
    header[7] = header[8] = header[9] = 0xFF;
  }
  if (area[size] != kEnd0 || area[size + 1] != kEnd1) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] _lpaCoreMemoryFree() => invalid End Tag for memory block 0x%08lX (real memory @ 0x%08lX)",
                  Addr(header), Addr(area));
    lpaLogFlush();
    return;
  }
  // Reached only with the end tag intact, so a block that failed a tag check still counts as live.
  g_counters.currentBytes -= static_cast<std::int32_t>(size);
  --g_counters.liveBlocks;
  // Counts fill bytes back from the end: if 60 of 100 bytes were written, it finds 40. Data that
  // happens to end in the fill value is counted too, and an area that is fill throughout is not
  // reported.
  std::uint32_t unused = 0;
  while (unused < size && area[size - 1 - unused] == kFill) ++unused;
  if (unused > 0 && unused < size) {
    lpaLogMessage(LPA_LOG_DEB, "[LPASDKMEM] _lpaCoreMemoryFree() => last %d bytes seems not be used (memory block size : %d)",
                  static_cast<int>(unused), static_cast<int>(size));
    if (siteFile)
      lpaLogMessage(LPA_LOG_DEB, "[LPASDKMEM] _lpaCoreMemoryFree() => Memory block allocated at %s, line %d", siteFile, siteLine);
    lpaLogFlush();
  }
  header[6] = kFreed;
  // The records change before the memory goes back to the system, after which malloc may return
  // the same address for a new area.
  g_live[slot] = kTombstone;
  g_freed[g_freedNext] = key;
  g_freedNext = (g_freedNext + 1) % kFreedRemembered;
  std::free(header);
}

// Rules are numbered from 1, so slot 0 of g_rules and kRuleNames is not used. The new value takes
// effect with the next allocation.
bool lpaCoreMemorySetParamGenerateErr(std::uint8_t rule, std::int32_t value) {
  if (rule < 1 || rule > 6) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] lpaCoreMemorySetParamGenerateErr() => Invalid param %d", rule);
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "[LPASDKMEM] update %s <%d> to <%d>", kRuleNames[rule], g_rules[rule], value);
  g_rules[rule] = value;
  return true;
}

bool lpaCoreMemoryGetGenerateErr(std::uint8_t rule, std::int32_t* value) {
  if (rule < 1 || rule > 6) {
    lpaLogMessage(LPA_LOG_WAR, "[LPASDKMEM] lpaCoreMemoryGetGenerateErr() => Invalid param %d", rule);
    return false;
  }
  if (!value) return false;
  *value = g_rules[rule];
  lpaLogMessage(LPA_LOG_DEB, "[LPASDKMEM] get %s <%d>", kRuleNames[rule], *value);
  return true;
}

LpaMemoryCounters lpaCoreMemoryCounters(void) { return g_counters; }
