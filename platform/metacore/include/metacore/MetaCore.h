// The META library "MetaCore": its file, its entries by ordinal with their
// argument lists, the record sizes they exchange and the library's own result
// codes. Callers load the library with LoadLibrary and bind each entry with
// GetProcAddress(module, MAKEINTRESOURCEA(ordinal)).
#pragma once

#include <cstdint>

namespace metacore {

inline constexpr const char* kLibraryFile = "MetaCore.dll";

// Entry numbers.
enum Ordinal : std::uint16_t {
  kOpenHandle = 30002,
  kSetStatusCallback = 1694,
  kSetSecondCallback = 169,
  kModeStep = 133,
  kConnect = 1704,
  kWaitStep = 170,
  kReadyStep = 1752,
  kFirstLeaveStep = 198,
  kLeaveStep = 292,
  kReleaseHandle = 131,
  kLastLeaveStep = 79,
  kErrorText = 243,
  kIsSupported = 296,
  kLteCapability = 11015,
  kMultiRatCapability = 13002,
  kNrCaConfig = 15004,
  kCapabilityCounts = 13291,
  kCapabilityLists = 13290,
  kFixedCapabilityShort = 13189,
  kFixedCapabilityLong = 13246,
  kAptBlockInfoCounts = 13270,
  kAptBlockInfoLists20 = 13301,
  kAptBlockInfoLists16 = 13271,
  kAptBlockInfoLong = 13244,
  kAptBlockInfoShort = 13204,
  kAptReceive = 13205,
  kAptSend = 13191,
  kPushTxOn = 11191,
  kPushTxOff = 11009,
  kContinuousRxOn = 13198,
  kContinuousRxOff = 13192,
};

// Result codes: 0 is success; the texts come from the error-text entry.
enum Result : int {
  kOk = 0,
  kInvalidHandle = 1,
  kInvalidArgument = 2,
  kPortUnavailable = 3,
  kTimeout = 4,
  kPortLost = 5,
  kBadAnswer = 6,
  kNotSupported = 7,
  kNotConnected = 8,
  kNotPrepared = 9,
  kNoFreeHandle = 10,
  kTransferRefused = 11,  // the APT receive and send: refused without an L1 status
  kTargetError = 12,
};

// Record sizes in bytes.
inline constexpr int kConnectRequestSize = 180;
inline constexpr int kConnectReportSize = 172;
inline constexpr int kCapabilityRequestSize = 8;
inline constexpr int kLteCapabilitySize = 328;
inline constexpr int kMultiRatCapabilitySize = 304;
inline constexpr int kNrCaConfigSize = 120;
inline constexpr int kCapabilityCountWords = 12;
inline constexpr int kCapabilityBuffers = 12;
inline constexpr int kFixedCapabilityShortSize = 6080;
inline constexpr int kFixedCapabilityLongSize = 14880;
inline constexpr int kAptBlockInfoLongSize = 7206;
inline constexpr int kAptBlockInfoShortSize = 2406;
inline constexpr int kAptReceiveRequestSize = 1344;
inline constexpr int kAptReceiveResponseSize = 178276;
inline constexpr int kAptSendRequestSize = 178096;
inline constexpr int kAptSendResponseSize = 196;
inline constexpr int kPushTxRequestSize = 84;
inline constexpr int kContinuousRxRequestSize = 40;

// The connect request's COM port number (little-endian u32 at offset 0).
inline constexpr int kConnectPortOffset = 0;

// Callbacks.
using StatusCallback = void (*)(int status);
using SecondCallback = void (*)(const void* data, int length);

// Entry types, in ordinal order of the table above. h is the META handle;
// time-outs are in milliseconds.
using OpenHandleFn = int (*)(int* handle, int mode);
using SetStatusCallbackFn = int (*)(int h, StatusCallback callback, int, int, int, int, int, int);
using SetSecondCallbackFn = int (*)(int h, SecondCallback callback, int);
using HandleStepFn = int (*)(int h);  // 133, 198, 292
using ConnectFn = int (*)(int h, const void* request, int requestSize, int* stopFlag, void* report);
using TimedStepFn = int (*)(int h, int timeoutMs, int arg);  // 170, 1752
using ReleaseHandleFn = int (*)(int* handle);
using LastLeaveStepFn = int (*)();
using ErrorTextFn = const char* (*)(int code);
using IsSupportedFn = int (*)(int h, int timeoutMs, const char* name);
// 11015, 13002, 15004: request and record with their sizes.
using CapabilityRecordFn = int (*)(int h, int timeoutMs, const void* request, int requestSize, void* record,
                                   int recordSize);
using CapabilityCountsFn = int (*)(int h, int timeoutMs, const std::uint32_t* kind, std::uint32_t* counts,
                                   int flagExtended, int flagLongRoutes);
// request: the kind and the twelve counts; buffers: twelve pointers, null for
// a buffer not passed.
using CapabilityListsFn = int (*)(int h, int timeoutMs, const std::uint32_t* request, void* const* buffers,
                                  int flagExtended, int flagLongRoutes);
using FixedCapabilityFn = int (*)(int h, int timeoutMs, const std::uint32_t* kind, void* record);
using AptBlockInfoCountsFn = int (*)(int h, int timeoutMs, std::uint32_t rat, std::uint32_t* count1,
                                     std::uint32_t* count2, std::uint32_t* count3, int flagLongEntries);
// request: RAT and the three counts.
using AptBlockInfoListsFn = int (*)(int h, int timeoutMs, const std::uint32_t* request, void* list1, void* list2,
                                    void* list3);
using AptBlockInfoFixedFn = int (*)(int h, int timeoutMs, std::uint32_t rat, void* record);
using AptTransferFn = int (*)(int h, int timeoutMs, const void* request, void* response);  // 13205, 13191
using PushTxOnFn = int (*)(int h, int timeoutMs, const void* request, int* out);
using PushTxOffFn = int (*)(int h, int timeoutMs);
using ContinuousRxFn = int (*)(int h, int timeoutMs, const void* request);  // 13198, 13192 (null)

}  // namespace metacore
