// The plausible system files of a host, which a log-gather package copies:
// C:\Windows\inf\setupapi.dev.log with an install section for each device of
// the device table (a device that arrives later gets its section appended,
// as the real log grows), a few trace files under
// C:\Windows\System32\LogFiles\WMI, an error report under
// C:\ProgramData\Microsoft\Windows\WER and driver-framework logs under
// C:\ProgramData\Microsoft\WDF. Existing files are kept.
#pragma once

namespace tools {

void LaySystemFiles();

}  // namespace tools
