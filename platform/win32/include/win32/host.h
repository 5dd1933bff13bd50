// The simulated Windows host: one folder (the host root) holds the drive roots,
// the registry store, the device table and the host event channel. Both
// programs, the simulator and the tools share it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace win32::host {

// Environment variable naming the host root, and the one that overrides the
// program folder (normally the executable's own folder).
inline constexpr const char* kRootVariable = "KT590_HOST_ROOT";
inline constexpr const char* kProgramDirVariable = "KT590_PROGRAM_DIR";
// The folder that stands for "/" when a host root first takes the Linux
// machine's own facts into its registry (DMI under sys/class/dmi/id,
// etc/os-release or usr/lib/os-release, proc/sys/kernel/osrelease and
// proc/sys/kernel/arch); "/" when unset. Tests point it at a folder of their
// own to feed their own machine.
inline constexpr const char* kLinuxRootVariable = "KT590_LINUX_ROOT";

// The host root: $KT590_HOST_ROOT, else ~/.local/share/kt590/host. Read on
// every call so that a test can point the process at a fresh root.
std::filesystem::path Root();

// The program folder: $KT590_PROGRAM_DIR, else the running executable's folder.
std::filesystem::path ProgramDir();

// Maps a Windows path onto the host: "C:\X\y" is <root>/C/X/y, "\X" is on
// drive C, a relative path (".\a", "a\b") is relative to the current folder,
// and an absolute POSIX path ("/dev/pts/3", also with Windows-style parts
// appended: "/opt/app\\skin\\a.xml") stays where it is. Backslashes
// become slashes. Where the exact name does not exist, an existing entry that
// differs only in letter case is used, as Windows names are case-insensitive.
std::string ToNative(std::wstring_view windowsPath);
std::string ToNative(std::string_view windowsPath);

// The reverse: a native path under <root>/<drive>/ becomes "D:\...";
// anything else keeps its native form with slashes.
std::wstring ToWindows(const std::filesystem::path& native);

// A path as a person is shown it, with one separator throughout: a native
// path ("/opt/app\\NMEA\\a.txt", outside the host's drives) has slashes, any
// other path ("C:\\Logs/a", "\\\\server\\share", "a/b") has backslashes.
// Only the text is changed; nothing is looked up.
std::wstring ShownPath(std::wstring_view path);

}  // namespace win32::host
