// The library's entries; the ordinal table lists them by number.
#pragma once

#include <cstdint>

#include "metacore/MetaCore.h"

namespace metacore::entries {

// The mode switch.
int OpenHandle(int* handle, int mode);
// The unnamed ints keep the parameter list equal to SetStatusCallbackFn, the type callers bind the
// ordinal with.
int SetStatusCallback(int h, StatusCallback callback, int, int, int, int, int, int);
int SetSecondCallback(int h, SecondCallback callback, int);
int ModeStep(int h);
// The report has no size argument, so the caller's buffer must hold kConnectReportSize, 172 bytes.
int Connect(int h, const void* request, int requestSize, int* stopFlag, void* report);
int WaitStep(int h, int timeoutMs, int arg);
int ReadyStep(int h, int timeoutMs, int arg);
int FirstLeaveStep(int h);
int LeaveStep(int h);
// Takes the handle's address, unlike the other steps, which take its value.
int ReleaseHandle(int* handle);
int LastLeaveStep();
// Gives a text for any code, never null; the library owns it and the caller must not free it.
const char* ErrorText(int code);
int IsSupported(int h, int timeoutMs, const char* name);

// Capability.
int LteCapability(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize);
int MultiRatCapability(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize);
// Shares CapabilityRecordFn with the two entries above; the record sizes differ, at 328, 304 and
// 120 bytes.
int NrCaConfig(int h, int timeoutMs, const void* request, int requestSize, void* record, int recordSize);
int CapabilityCounts(int h, int timeoutMs, const std::uint32_t* kind, std::uint32_t* counts, int flagExtended,
                     int flagLongRoutes);
// The request is 13 words, 52 bytes: one kind and twelve counts.
int CapabilityLists(int h, int timeoutMs, const std::uint32_t* request, void* const* buffers, int flagExtended,
                    int flagLongRoutes);
int FixedCapabilityShort(int h, int timeoutMs, const std::uint32_t* kind, void* record);
// Nothing in the arguments tells the two fixed records apart, so the buffer must match the entry:
// 14880 bytes here, 6080 for the short one.
int FixedCapabilityLong(int h, int timeoutMs, const std::uint32_t* kind, void* record);

// APT.
int AptBlockInfoCounts(int h, int timeoutMs, std::uint32_t rat, std::uint32_t* count1, std::uint32_t* count2,
                       std::uint32_t* count3, int flagLongEntries);
int AptBlockInfoLists20(int h, int timeoutMs, const std::uint32_t* request, void* list1, void* list2, void* list3);
int AptBlockInfoLists16(int h, int timeoutMs, const std::uint32_t* request, void* list1, void* list2, void* list3);
int AptBlockInfoLong(int h, int timeoutMs, std::uint32_t rat, void* record);
int AptBlockInfoShort(int h, int timeoutMs, std::uint32_t rat, void* record);
int AptReceive(int h, int timeoutMs, const void* request, void* response);
// The large block is the request here, 178096 bytes against a 196-byte response; for AptReceive it
// is the response.
int AptSend(int h, int timeoutMs, const void* request, void* response);

// TX and RX tests.
int PushTxOn(int h, int timeoutMs, const void* request, int* out);
int PushTxOff(int h, int timeoutMs);
int ContinuousRxOn(int h, int timeoutMs, const void* request);
// Keeps the request parameter so that on and off fit the one type ContinuousRxFn.
int ContinuousRxOff(int h, int timeoutMs, const void* request);

}  // namespace metacore::entries
