// MFNetTraffic: one byte counter of the network interfaces' performance
// object (510), read from HKEY_PERFORMANCE_DATA; each call gives how much the
// counter grew since the previous call for the same instance. The thermal
// monitor holds one for the bytes received and one for the bytes sent and
// asks each once a second. Used from the UI thread only.
#pragma once

#include <vector>

#include "mfc/cstring.h"
#include "win32/types.h"

class MFNetTraffic {
 public:
  // Results below zero.
  static constexpr double kUnreadable = -1.0;   // the performance data could not be read
  static constexpr double kNoCounter = -2.0;    // object 510 lacks the counter
  static constexpr double kNoInstance = -3.0;   // no instance matched the adapter
  static constexpr double kMalformed = -4.0;    // the block is not well formed

  MFNetTraffic();
  virtual ~MFNetTraffic();

  void SetCounterIndex(int index) { m_nCounterIndex = index; }
  int CounterIndex() const { return m_nCounterIndex; }

  // The growth of the counter of the first instance whose name (brackets
  // read as parentheses) contains the adapter name and whose count is not 0,
  // taken modulo 2^32 as the count is 32 bits; 0.0 on the first call for an
  // instance. A failed call leaves the state as it was.
  double GetCounterDelta(const CStringW& adapterName, CStringW& instanceName);
  // The same on a block handed in (the fuzz target's and the tests' way in).
  double DeltaFromBlock(const BYTE* data, std::size_t size, const CStringW& adapterName, CStringW& instanceName);

 private:
  double m_dPreviousValue = 0.0;
  int m_nCounterIndex = 388;
  CStringW m_strPreviousInstance;
};
