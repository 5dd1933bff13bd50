// reg stand-in on the host's registry store:
//   reg add KEY [/v NAME] [/t REG_SZ|REG_DWORD|REG_QWORD|REG_EXPAND_SZ] [/d DATA] [/f]
//   reg delete KEY /v NAME [/f]      reg delete KEY [/f]  (the whole tree)
//   reg query KEY                    the key's values and sub-keys, in reg's layout
// KEY begins with HKEY_LOCAL_MACHINE or HKLM (also HKEY_CURRENT_USER, HKCU).
// Exit code 0, or 1 with an "ERROR: ..." line.
#pragma once

#include <string>
#include <vector>

namespace reg {

int RunReg(const std::vector<std::string>& args);

}  // namespace reg
