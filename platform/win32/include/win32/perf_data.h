// The performance-data block that HKEY_PERFORMANCE_DATA hands out, in the
// Windows layout: a data block header, then each object type with its
// counter definitions and its instances, each instance followed by its
// counter block. Text is in the platform's wide characters (4 bytes here).
#pragma once

#include "win32/types.h"

struct PERF_DATA_BLOCK {
  WCHAR Signature[4];  // "PERF"
  DWORD LittleEndian;
  DWORD Version;
  DWORD Revision;
  DWORD TotalByteLength;
  DWORD HeaderLength;  // offset of the first object type
  DWORD NumObjectTypes;
  LONG DefaultObject;
  SYSTEMTIME SystemTime;
  LARGE_INTEGER PerfTime;
  LARGE_INTEGER PerfFreq;
  LARGE_INTEGER PerfTime100nSec;
  DWORD SystemNameLength;
  DWORD SystemNameOffset;
};

struct PERF_OBJECT_TYPE {
  DWORD TotalByteLength;   // from this object to the next
  DWORD DefinitionLength;  // offset of the first instance
  DWORD HeaderLength;      // offset of the first counter definition
  DWORD ObjectNameTitleIndex;
  DWORD ObjectNameTitle;
  DWORD ObjectHelpTitleIndex;
  DWORD ObjectHelpTitle;
  DWORD DetailLevel;
  DWORD NumCounters;
  LONG DefaultCounter;
  LONG NumInstances;
  DWORD CodePage;
  LARGE_INTEGER PerfTime;
  LARGE_INTEGER PerfFreq;
};

struct PERF_COUNTER_DEFINITION {
  DWORD ByteLength;
  DWORD CounterNameTitleIndex;
  DWORD CounterNameTitle;
  DWORD CounterHelpTitleIndex;
  DWORD CounterHelpTitle;
  LONG DefaultScale;
  DWORD DetailLevel;
  DWORD CounterType;
  DWORD CounterSize;
  DWORD CounterOffset;  // inside the instance's counter block
};

struct PERF_INSTANCE_DEFINITION {
  DWORD ByteLength;  // this header and the name that follows it
  DWORD ParentObjectTitleIndex;
  DWORD ParentObjectInstance;
  LONG UniqueID;
  DWORD NameOffset;  // from the start of this header
  DWORD NameLength;  // in bytes, the terminating zero included
};

struct PERF_COUNTER_BLOCK {
  DWORD ByteLength;
};

constexpr DWORD PERF_COUNTER_BULK_COUNT = 0x10010500;
constexpr LONG PERF_NO_INSTANCES = -1;

namespace win32::perf {

// The network interfaces' object and its byte counters.
constexpr DWORD kNetworkInterfaceObject = 510;
constexpr DWORD kBytesReceivedCounter = 264;
constexpr DWORD kBytesSentCounter = 506;
constexpr DWORD kBytesTotalCounter = 388;

// A real module's network interface is searched for in the machine's sysfs,
// under $KT590_LINUX_ROOT when that is set (win32/host.h).

// Makes HKEY_PERFORMANCE_DATA answer the value "510": one instance per
// present "Net" row of the device table that has statistics. Idempotent.
void RegisterNetworkPerformanceData();

}  // namespace win32::perf
