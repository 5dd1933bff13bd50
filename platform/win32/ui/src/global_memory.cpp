// Global memory blocks: heap blocks behind checked handles, so a stale or
// foreign handle is refused instead of being dereferenced.
#include "win32/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win32/errors.h"

namespace {

// Keeps heap blocks in one table keyed by opaque handles, with a single mutex guarding it.
// Allocation enters a block there; the lock, unlock, size and free calls look the handle up first,
// so an unknown one ends in an error or a zero size. The data pointer is handed out only by
// GlobalLock, which also counts the locks that GlobalUnlock takes back.
struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  int locks = 0;
};

// Created on first use and never deleted, so calls made while statics are being destroyed at exit
// still find a live mutex. The table below works the same way.
std::mutex& Lock() {
  static auto* m = new std::mutex;
  return *m;
}

std::unordered_map<HGLOBAL, Block>& Blocks() {
  static auto* b = new std::unordered_map<HGLOBAL, Block>;
  return *b;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // A request for 0 bytes still allocates one, so null can only mean out of memory; the recorded
  // size stays 0.
  void* data = std::malloc(bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(data, 0, bytes ? bytes : 1);
  // The handle is a distinct small allocation, never the data pointer.
  auto* handle = static_cast<HGLOBAL>(new char);
  std::lock_guard<std::mutex> lock(Lock());
  Blocks()[handle] = Block{data, bytes, 0};
  return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Blocks().find(mem);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Blocks().find(mem);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (it->second.locks > 0) --it->second.locks;
  // FALSE is also the normal result of the last unlock, and NO_ERROR tells it from a bad handle.
  // With two locks held, the first call returns TRUE and the second FALSE.
  if (it->second.locks == 0) SetLastError(NO_ERROR);
  return it->second.locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Blocks().find(mem);
  return it == Blocks().end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  void* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto it = Blocks().find(mem);
    if (it == Blocks().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    data = it->second.data;
    Blocks().erase(it);
  }
  std::free(data);
  delete static_cast<char*>(mem);
  return nullptr;
}
