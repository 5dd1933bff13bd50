/*
 * Maps HDEVINFO handles to the sets they stand for, in one table for the whole process. Handles
 * are counted numbers, not addresses, so an unknown one is looked up and refused without being
 * dereferenced. A LockedSet holds the table's lock for its whole life, which keeps its set and
 * members in place. The lock is not recursive: a thread that holds a LockedSet must not call
 * InsertSet or RemoveSet or make a second one.
 */
#include "setupapi_device_info_set.h"

#include <map>

#include "win32/errors.h"

namespace win32::devices::detail {

namespace {

struct SetTable {
  std::mutex lock;
  std::map<ULONG_PTR, std::unique_ptr<DeviceInfoSet>> sets;
  ULONG_PTR next = 0x5E70000;
};

SetTable& Table() {
  static SetTable* table = new SetTable;  // used until the process ends
  return *table;
}

ULONG_PTR Key(HDEVINFO handle) { return reinterpret_cast<ULONG_PTR>(handle); }

}  // namespace

HDEVINFO InsertSet(std::unique_ptr<DeviceInfoSet> set) {
  SetTable& t = Table();
  std::lock_guard lock(t.lock);
  // RemoveSet does not give numbers back, so a destroyed handle is not handed to the next set. The
  // first handle is 0x5E70010.
  t.next += 0x10;
  t.sets.emplace(t.next, std::move(set));
  return reinterpret_cast<HDEVINFO>(t.next);
}

bool RemoveSet(HDEVINFO handle) {
  SetTable& t = Table();
  // Declared before the lock so that it is destroyed after it: the set's memory is freed with the
  // table already unlocked.
  std::unique_ptr<DeviceInfoSet> doomed;
  std::lock_guard lock(t.lock);
  auto it = t.sets.find(Key(handle));
  if (it == t.sets.end()) return false;
  doomed = std::move(it->second);
  t.sets.erase(it);
  return true;
}

LockedSet::LockedSet(HDEVINFO handle) : lock_(Table().lock) {
  auto it = Table().sets.find(Key(handle));
  if (it != Table().sets.end()) {
    set_ = it->second.get();
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
  }
}

DeviceMember* LockedSet::Member(const SP_DEVINFO_DATA* info) const {
  if (!set_) return nullptr;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (info->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // Reserved holds the member's index plus one; DevInst must agree with it.
  const ULONG_PTR index = info->Reserved - 1;
  // Comparing DevInst catches a structure that was filled from another set and whose index happens
  // to fit this one.
  if (info->Reserved == 0 || index >= set_->members.size() || set_->members[index].devInst != info->DevInst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &set_->members[index];
}

std::size_t LockedSet::IndexOf(const DeviceMember& member) const {
  // Pointer arithmetic: member must be an element of this set's vector, not a copy.
  return static_cast<std::size_t>(&member - set_->members.data());
}

void FillDevInfo(const DeviceMember& member, std::size_t index, SP_DEVINFO_DATA* info) {
  info->ClassGuid = member.classGuid;
  info->DevInst = member.devInst;
  info->Reserved = index + 1;
}

bool CheckDevInfoSize(const SP_DEVINFO_DATA* info) {
  if (info && info->cbSize == sizeof(SP_DEVINFO_DATA)) return true;
  SetLastError(ERROR_INVALID_USER_BUFFER);
  return false;
}

}  // namespace win32::devices::detail
