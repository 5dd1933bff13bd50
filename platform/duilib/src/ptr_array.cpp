/*
 * Keeps a list of raw pointers behind index checks, so a bad index gives false or nullptr;
 * removing or replacing an entry does not free what it points to.
 */
#include "duilib/ptr_array.h"

namespace DuiLib {

int CStdPtrArray::Find(LPVOID item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) return static_cast<int>(i);
  return -1;
}

bool CStdPtrArray::SetAt(int index, LPVOID item) {
  if (index < 0 || index >= GetSize()) return false;
  m_items[static_cast<size_t>(index)] = item;
  return true;
}

bool CStdPtrArray::InsertAt(int index, LPVOID item) {
  // An index equal to the size is accepted and appends.
  if (index < 0 || index > GetSize()) return false;
  m_items.insert(m_items.begin() + index, item);
  return true;
}

bool CStdPtrArray::Remove(int index) {
  if (index < 0 || index >= GetSize()) return false;
  m_items.erase(m_items.begin() + index);
  return true;
}

LPVOID CStdPtrArray::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_items[static_cast<size_t>(index)];
}

}  // namespace DuiLib
