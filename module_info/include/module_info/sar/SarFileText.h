// Reading and replacing the small text files the SAR pages keep their tables
// in. A file is read only when it is a regular file of a bounded size, opened
// so that a FIFO or a device cannot hold the thread; a file is replaced by
// writing a new file beside it and renaming that over the old one, so a
// reader never sees half a table and a link at the name is replaced, never
// followed.
#pragma once

#include <cstddef>
#include <string>

namespace sar_file {

inline constexpr std::size_t kMaxTableFileBytes = 1 << 20;

// The file's bytes; false when it cannot be opened, is not a regular file or
// is larger than maxBytes.
bool ReadRegularFile(const std::string& nativePath, std::string& out, std::size_t maxBytes = kMaxTableFileBytes);
// Writes the text to a new file in the same folder, then renames it to the
// path; false (and the old file kept) when any step fails.
bool ReplaceFile(const std::string& nativePath, const std::string& text);

}  // namespace sar_file
