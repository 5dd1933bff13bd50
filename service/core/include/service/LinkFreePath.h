// Paths on a drive that the service writes below (its log store): a local
// program can place a symbolic link anywhere on the way, so each part below
// the drive root is taken only when it is no link, and folders and files are
// made by a walk that opens part after part without following links.
#pragma once

#include <string>

// True when no part of the drive path `path` below its drive root that
// exists is a symbolic link (the last part included), and `path` stays on its
// drive. `why` receives the reason otherwise.
bool IsLinkFreePath(const std::wstring& path, std::string* why = nullptr);

// Makes the folder `path` (its parent must exist); with `mayExist` a folder
// that is there already counts as made. No link on the way is followed. On
// failure the last error is set (ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED
// for a link, ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY) and `why` is given.
bool MakeFolderWithoutLinks(const std::wstring& path, bool mayExist, std::string* why = nullptr);

// Opens the file `path` for appending (made when missing) by a walk that
// follows no link, taking only a regular file and never waiting on a FIFO;
// a native descriptor, or -1.
int OpenForAppendWithoutLinks(const std::wstring& path, std::string* why = nullptr);

// Appends `bytes` to `path` as OpenForAppendWithoutLinks opens it.
bool AppendWithoutLinks(const std::wstring& path, const std::string& bytes, std::string* why = nullptr);
