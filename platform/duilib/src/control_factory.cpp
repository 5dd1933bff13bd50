/*
 * Keeps one table of creator functions for the whole process, keyed by lower-cased class name so
 * that lookups ignore case; registering a name again replaces its creator, and an unknown name
 * yields null.
 */
#include "duilib/control_factory.h"

#include <cwctype>

namespace DuiLib {

namespace {
std::wstring Key(const CDuiString& s) {
  std::wstring k = s.str();
  for (auto& c : k) c = static_cast<wchar_t>(std::towlower(c));
  return k;
}
}  // namespace

CControlFactory* CControlFactory::GetInstance() {
  static CControlFactory factory;
  return &factory;
}

CControlUI* CControlFactory::CreateControl(CDuiString strClassName) {
  CreateClass fn = nullptr;
  {
    // The lock ends before the creator runs, so a creator may itself call the factory without
    // deadlocking.
    std::lock_guard<std::mutex> l(m_lock);
    auto it = m_mapControl.find(Key(strClassName));
    if (it != m_mapControl.end()) fn = it->second;
  }
  return fn ? fn() : nullptr;
}

void CControlFactory::RegistControl(CDuiString strClassName, CreateClass pFunc) {
  if (strClassName.IsEmpty() || !pFunc) return;
  std::lock_guard<std::mutex> l(m_lock);
  m_mapControl[Key(strClassName)] = pFunc;
}

bool CControlFactory::IsRegistered(LPCTSTR strClassName) {
  std::lock_guard<std::mutex> l(m_lock);
  return m_mapControl.count(Key(CDuiString(strClassName))) > 0;
}

}  // namespace DuiLib
