#include "duilib/delegate.h"

namespace DuiLib {

void CEventSource::operator+=(const CDelegateBase& d) {
  for (auto& existing : m_delegates)
    if (existing->Equals(d)) return;
  m_delegates.emplace_back(d.Copy());
}

void CEventSource::operator-=(const CDelegateBase& d) {
  for (auto it = m_delegates.begin(); it != m_delegates.end(); ++it) {
    if ((*it)->Equals(d)) {
      m_delegates.erase(it);
      return;
    }
  }
}

bool CEventSource::operator()(void* param) {
  // A delegate may add or remove delegates while it runs: work on a copy.
  auto snapshot = m_delegates;
  for (auto& d : snapshot)
    if (!(*d)(param)) return false;
  return true;
}

}  // namespace DuiLib
