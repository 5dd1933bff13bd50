// The interpreter's first steps on its command line: the text after /c, with
// the interpreter's rule for a leading quote, then the %NAME% expansion.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "win32/systime.h"

namespace cmd {

// The command text of "cmd /c TEXT" (also /C); empty when the line has no /c.
// When TEXT begins with a quote, the quotes stay only if TEXT holds exactly
// two, with a blank and none of &<>()@^| between them, and what they enclose
// names an existing file; otherwise the first and the last quote go.
std::string CommandAfterSlashC(std::string_view commandLine,
                               const std::function<bool(const std::string&)>& isProgram);

using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Replaces each defined %NAME%; an undefined one and a lone % stay as
// written.
std::string ExpandVariables(std::string_view text, const VariableLookup& lookup);

// The dynamic variables: %time% " 9:05:07.12" and %date% "Mon 05/06/2024".
std::string TimeText(const SYSTEMTIME& t);
std::string DateText(const SYSTEMTIME& t);

// The environment, names compared without letter case, then %time% and
// %date% from the local clock.
std::optional<std::string> ProcessVariable(std::string_view name);

}  // namespace cmd
