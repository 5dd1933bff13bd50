// The log store of host logging: the store base, the store folder of each
// logging run (which becomes the log root), and the copy of the log root's
// trace files into a folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Packages begun since host logging last started.
extern std::atomic<std::uint32_t> g_packageCount;

// The longest name placed into a store folder (a scenario package's folder
// with its archive ending), which a store folder's path must leave room for.
inline constexpr std::size_t kLongestStoreEntry = 56;

// The base under which store folders are made, with its trailing backslash.
std::wstring GetStoreBase();
// The time text of the last store folder made.
std::wstring GetStoreFolderName();
// The local time as "YYYY-MM-DD_HH_MM_SS".
std::wstring MakeTimeText();

// Makes {base}{time text}; on success it becomes the log root and
// [Modembroadbandlog] StorePath. `base` ends with a backslash; null takes
// "c:\Telephonylogs\".
bool CreateTraceStoreFolder(const wchar_t* base);
// Copies the log root's trace files ({log root}{stem}*) into `folder`.
void CopyLogFiles(const std::wstring& folder);
