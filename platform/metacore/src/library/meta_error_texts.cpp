/*
 * Maps result codes to texts that callers get as plain C strings. Known serves the library's own
 * codes from literals; ErrorText falls back to a generated text, kept in a table shared by all
 * threads under a lock.
 */
#include <map>
#include <mutex>
#include <string>

#include "meta_entries.h"

namespace metacore::entries {

namespace {

// Null means the code is not one of the library's own and tells ErrorText to build a text.
const char* Known(int code) {
  switch (code) {
    case kOk: return "META: success";
    case kInvalidHandle: return "META: the handle is not open";
    case kInvalidArgument: return "META: an argument is invalid";
    case kPortUnavailable: return "META: the META port cannot be opened";
    case kTimeout: return "META: the target did not answer in time";
    case kPortLost: return "META: the META port was lost";
    case kBadAnswer: return "META: the target's answer is malformed";
    case kNotSupported: return "META: the target does not support this function";
    case kNotConnected: return "META: the handle is not connected to a target";
    case kNotPrepared: return "META: the handle was not prepared for connecting";
    case kNoFreeHandle: return "META: no free handle";
    case kTransferRefused: return "META: the target refused the transfer";
    case kTargetError: return "META: the target reported a failure";
    default: return nullptr;
  }
}

}  // namespace

const char* ErrorText(int code) {
  if (const char* text = Known(code)) return text;
  // Unknown codes: one kept text per code, so the pointer stays valid.
  static std::mutex lock;
  static std::map<int, std::string> texts;
  std::lock_guard<std::mutex> guard(lock);
  // The text is written only on first use: 99 gives "META: error 99", and later calls return the
  // same pointer. Map nodes do not move on insertion, so pointers handed out earlier stay good.
  auto [it, added] = texts.try_emplace(code);
  if (added) it->second = "META: error " + std::to_string(code);
  return it->second.c_str();
}

}  // namespace metacore::entries
