// CStdPtrArray: the kit's array of untyped pointers (children of containers,
// notifier and filter lists).
#pragma once

#include <vector>

#include "win32/types.h"

namespace DuiLib {

// Wraps a vector of raw untyped pointers behind int sizes and indexes. Clearing or destroying the
// array drops only the pointers, so the objects they point to must be freed elsewhere.
class CStdPtrArray {
 public:
  CStdPtrArray() = default;
  explicit CStdPtrArray(int preallocate) { m_items.reserve(preallocate > 0 ? static_cast<size_t>(preallocate) : 0); }

  void Empty() { m_items.clear(); }
  // A negative size counts as 0, and new slots hold null: growing from 2 to 4 leaves items 2 and 3
  // null.
  void Resize(int size) { m_items.resize(size > 0 ? static_cast<size_t>(size) : 0, nullptr); }
  bool IsEmpty() const { return m_items.empty(); }
  int Find(LPVOID item) const;
  bool Add(LPVOID item) {
    m_items.push_back(item);
    return true;
  }
  bool SetAt(int index, LPVOID item);
  bool InsertAt(int index, LPVOID item);
  bool Remove(int index);
  int GetSize() const { return static_cast<int>(m_items.size()); }
  // Goes stale once the vector reallocates, as Add may cause.
  LPVOID* GetData() { return m_items.data(); }
  LPVOID GetAt(int index) const;
  LPVOID operator[](int index) const { return GetAt(index); }

 private:
  std::vector<LPVOID> m_items;
};

using CDuiPtrArray = CStdPtrArray;

}  // namespace DuiLib
