// The shell manager and the visual managers: the program creates and
// selects them; they change nothing here.
#pragma once

#include "mfc/cmd_target.h"

class CShellManager : public CObject {
 public:
  CShellManager() = default;
};

class CMFCVisualManager : public CObject {
  DECLARE_DYNAMIC(CMFCVisualManager)
 public:
  static void SetDefaultManager(const CRuntimeClass* managerClass);
  static const CRuntimeClass* GetDefaultManager();
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
  DECLARE_DYNAMIC(CMFCVisualManagerWindows)
};
