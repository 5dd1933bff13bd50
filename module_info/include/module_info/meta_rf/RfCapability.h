// The target's RF capability as the APT engine needs it: the multi-RAT
// capability flags, and one route store per RAT (LTE and NR) filled from the
// counted or the fixed capability records. Every read is made at most once
// per run and its outcome kept, a failure too; nothing resets the caches, a
// new META connection neither. The stores are used by one thread at a time
// (the META RF page's worker).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The five flag words of the multi-RAT capability record, all clear when the
// record is not supported or could not be read.
struct MmrfFlags {
  bool caConfigReadable = false;  // word 44: bits 0 and 8
  bool longForms = false;         // word 212: long fixed and block-info records
  bool countedQueries = false;    // word 220
  bool extendedArrays = false;    // word 264: no APT block transfer
  bool longRouteEntries = false;  // word 268: 28-byte routes, 20-byte block info
};

MmrfFlags QueryMmrfCapability();

// One route with its bandwidth slots (the 24-byte form has a fifth value 0).
struct AptRouteEntry {
  std::uint16_t unused0 = 0;
  std::uint16_t routeId = 0;
  std::uint16_t bandwidthCount = 0;
  std::uint16_t unused1 = 0;
  std::uint32_t bandwidths[5] = {};
};
using AptRouteInfo = std::vector<AptRouteEntry>;

// The route entries of a fixed capability record (short 6080 or long 14880
// bytes; another size gives none): at most N of them (100 or 300).
std::vector<AptRouteEntry> ParseFixedCapabilityRoutes(const std::uint8_t* record, std::size_t size);

// A copy of the META handle the APT engine set last; the multi-RAT support
// query uses it.
extern std::atomic<int> g_nAptMetaHandle;

struct CapabilityStore {
  std::vector<AptRouteEntry> routes24;  // fifth bandwidth 0
  std::vector<AptRouteEntry> routes28;
};

class CLteCapability {
 public:
  static CLteCapability& GetInstance();
  bool QueryRfCapability(int handle);
  bool GetSupportTrxRouteCaConfigV7(int handle, AptRouteInfo& info);

 private:
  friend void ResetRfCapabilityCaches();
  CapabilityStore store_;
  int supported_ = -1;   // -1 not asked, 0 no, 1 yes
  int recordRead_ = -1;  // the LTE capability record
  int filled_ = -1;      // the store's fill
};

class CNrCapability {
 public:
  static CNrCapability& GetInstance();
  bool QueryCaConfig();
  bool QueryCaConfigTable();
  bool GetSupportTrxRouteCaConfigV7(AptRouteInfo& info);

 private:
  friend void ResetRfCapabilityCaches();
  CapabilityStore store_;
  int caConfig_ = -1;
  int filled_ = -1;
};

// Forgets every cache, as at program start. Only tests call it: a run keeps
// its caches.
void ResetRfCapabilityCaches();
