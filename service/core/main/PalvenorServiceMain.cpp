// The service program's entry: the wide-character arguments for wmain.
#include <string>
#include <vector>

#include "logs/HostLogging.h"
#include "service/CommandLine.h"
#include "service/ScenarioEngine.h"
#include "service/ServiceRequests.h"
#include "win32/text.h"

int main(int argc, char** argv) {
  InstallHostLogging();
  InstallServiceRequests();
  InstallScenarioEngine();
  std::vector<std::wstring> args;
  for (int i = 0; i < argc; ++i) args.push_back(win32::Utf8ToWide(argv[i]));
  std::vector<wchar_t*> wide;
  for (auto& a : args) wide.push_back(a.data());
  // Keeps the standard promise that argv[argc] is null. The pointers before it point into the
  // strings of args, so args must stay unchanged until wmain returns.
  wide.push_back(nullptr);
  return wmain(argc, wide.data());
}
