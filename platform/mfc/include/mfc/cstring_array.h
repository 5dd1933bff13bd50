// CStringArray: the MFC array of wide strings, over a vector.
#pragma once

#include <vector>

#include "mfc/cstring.h"

// An index outside the array is handled in two ways. GetAt, SetAt and RemoveAt check it with
// InRange and carry on; ElementAt and both operator[] go through vector::at, which throws
// std::out_of_range, also for a negative index, since the cast makes it huge.
class CStringArray {
 public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  bool IsEmpty() const { return items_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  INT_PTR Add(const CStringW& s) {
    items_.push_back(s);
    return GetSize() - 1;
  }
  // Indexes outside the array are the caller's error on Windows; here they
  // read an empty string and writes are ignored.
  CStringW GetAt(INT_PTR i) const { return InRange(i) ? items_[static_cast<std::size_t>(i)] : CStringW(); }
  void SetAt(INT_PTR i, const CStringW& s) {
    if (InRange(i)) items_[static_cast<std::size_t>(i)] = s;
  }
  CStringW& ElementAt(INT_PTR i) { return items_.at(static_cast<std::size_t>(i)); }
  const CStringW& operator[](INT_PTR i) const { return items_.at(static_cast<std::size_t>(i)); }
  CStringW& operator[](INT_PTR i) { return items_.at(static_cast<std::size_t>(i)); }
  void RemoveAll() { items_.clear(); }
  // The count is cut at the end of the array: with 5 items, RemoveAt(3, 10) gets last = min(5, 13)
  // = 5 and erases items 3 and 4.
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    if (!InRange(i) || count <= 0) return;
    const auto last = std::min(items_.size(), static_cast<std::size_t>(i + count));
    items_.erase(items_.begin() + i, items_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  // A gap before the position is filled with empty strings: with 2 items, InsertAt(5, s) resizes
  // to 5 and puts s at index 5, giving 6 items.
  void InsertAt(INT_PTR i, const CStringW& s) {
    if (i < 0) i = 0;
    if (static_cast<std::size_t>(i) > items_.size()) items_.resize(static_cast<std::size_t>(i));
    items_.insert(items_.begin() + i, s);
  }
  void SetSize(INT_PTR n) { items_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  bool InRange(INT_PTR i) const { return i >= 0 && static_cast<std::size_t>(i) < items_.size(); }
  std::vector<CStringW> items_;
};
