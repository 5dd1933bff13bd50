// CControlFactory: skin tags registered by the application, with the
// creator of the control each one stands for.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "duilib/dui_string.h"

namespace DuiLib {

class CControlUI;

using CreateClass = CControlUI* (*)();

class CControlFactory {
 public:
  static CControlFactory* GetInstance();
  // Tags are compared without regard to case.
  CControlUI* CreateControl(CDuiString strClassName);
  void RegistControl(CDuiString strClassName, CreateClass pFunc);
  bool IsRegistered(LPCTSTR strClassName);

 private:
  CControlFactory() = default;
  std::mutex m_lock;
  std::map<std::wstring, CreateClass> m_mapControl;
};

}  // namespace DuiLib
