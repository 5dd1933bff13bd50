// MBIM 1.0 control messages, little endian. Every message starts with
//   MessageType u32, MessageLength u32, TransactionId u32
// and the types that may span several transfers (COMMAND, COMMAND_DONE,
// INDICATE_STATUS) go on with a fragment header
//   TotalFragments u32, CurrentFragment u32.
// Layouts after the header:
//   OPEN             MaxControlTransfer u32
//   CLOSE            -
//   COMMAND          fragment header, DeviceServiceId (16), CID u32,
//                    CommandType u32 (0 query, 1 set), InformationBufferLength u32,
//                    InformationBuffer
//   HOST_ERROR       ErrorStatusCode u32
//   OPEN_DONE        Status u32
//   CLOSE_DONE       Status u32
//   COMMAND_DONE     fragment header, DeviceServiceId, CID u32, Status u32,
//                    InformationBufferLength u32, InformationBuffer
//   FUNCTION_ERROR   ErrorStatusCode u32
//   INDICATE_STATUS  fragment header, DeviceServiceId, CID u32,
//                    InformationBufferLength u32, InformationBuffer
// A fragmented message sends the fixed fields and the start of the
// information buffer in fragment 0 (with the whole buffer's length) and the
// rest of the buffer in fragments 1..n-1, each with the same transaction id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mbn/mbim_bytes.h"
#include "mbn/mbim_uuid.h"

namespace mbim {

enum MessageType : std::uint32_t {
  kOpenMsg = 0x00000001,
  kCloseMsg = 0x00000002,
  kCommandMsg = 0x00000003,
  kHostErrorMsg = 0x00000004,
  kOpenDone = 0x80000001,
  kCloseDone = 0x80000002,
  kCommandDone = 0x80000003,
  kFunctionErrorMsg = 0x80000004,
  kIndicateStatusMsg = 0x80000007,
};

enum CommandType : std::uint32_t { kQuery = 0, kSet = 1 };

// ErrorStatusCode of HOST_ERROR and FUNCTION_ERROR.
enum ProtocolError : std::uint32_t {
  kErrorTimeoutFragment = 1,
  kErrorFragmentOutOfSequence = 2,
  kErrorLengthMismatch = 3,
  kErrorDuplicatedTid = 4,
  kErrorNotOpened = 5,
  kErrorUnknown = 6,
  kErrorCancel = 7,
  kErrorMaxTransfer = 8,
};

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kFragmentHeaderSize = 8;
// The fixed part of the fragmentable messages, fragment header included.
inline constexpr std::size_t kCommandFixedSize = kHeaderSize + kFragmentHeaderSize + 16 + 4 + 4 + 4;
inline constexpr std::size_t kCommandDoneFixedSize = kCommandFixedSize;
inline constexpr std::size_t kIndicateFixedSize = kHeaderSize + kFragmentHeaderSize + 16 + 4 + 4;
// The smallest transfer size a function may announce, and the largest one
// either side accepts.
inline constexpr std::uint32_t kMinControlTransfer = 64;
inline constexpr std::uint32_t kMaxControlTransfer = 4096;
// Largest information buffer accepted once fragments are put together.
inline constexpr std::size_t kMaxInformationBuffer = 64 * 1024;

// One whole (reassembled) message. Only the fields of its type are used.
struct Message {
  std::uint32_t type = 0;
  std::uint32_t transactionId = 0;
  std::uint32_t maxControlTransfer = 0;  // OPEN
  std::uint32_t status = 0;              // OPEN_DONE, CLOSE_DONE, COMMAND_DONE
  std::uint32_t errorStatus = 0;         // HOST_ERROR, FUNCTION_ERROR
  Uuid service;                          // COMMAND, COMMAND_DONE, INDICATE_STATUS
  std::uint32_t cid = 0;
  std::uint32_t commandType = 0;  // COMMAND
  Bytes info;                     // information buffer

  static Message Open(std::uint32_t tid, std::uint32_t maxControlTransfer);
  static Message Close(std::uint32_t tid);
  static Message Command(std::uint32_t tid, const Uuid& service, std::uint32_t cid, CommandType type, Bytes info);
  static Message OpenDone(std::uint32_t tid, std::uint32_t status);
  static Message CloseDone(std::uint32_t tid, std::uint32_t status);
  static Message CommandDone(std::uint32_t tid, const Uuid& service, std::uint32_t cid, std::uint32_t status, Bytes info);
  static Message Indicate(const Uuid& service, std::uint32_t cid, Bytes info);
  static Message FunctionError(std::uint32_t tid, std::uint32_t error);
  static Message HostError(std::uint32_t tid, std::uint32_t error);
};

bool IsFragmentable(std::uint32_t type);

// The message as transfers of at most maxTransfer bytes (one transfer for the
// types that are never fragmented). maxTransfer is raised to
// kMinControlTransfer when smaller.
std::vector<Bytes> Encode(const Message& message, std::uint32_t maxTransfer = kMaxControlTransfer);

// The header fields of a transfer; nothing when shorter than a header.
struct Header {
  std::uint32_t type;
  std::uint32_t length;
  std::uint32_t transactionId;
};
std::optional<Header> ReadHeader(const Bytes& transfer);

const char* MessageTypeName(std::uint32_t type);

}  // namespace mbim
