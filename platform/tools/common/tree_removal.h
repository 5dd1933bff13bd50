// Removal of a whole folder tree, as "rmdir /s" does it: links inside are
// removed, never entered, and a link given as the tree is removed itself.
// A large tree's files are unlinked by a few threads at once, since freeing
// a big log folder's blocks is what takes the time; the call returns once
// the whole tree is gone or has failed.
#pragma once

#include <filesystem>
#include <system_error>

namespace tools {

// False with `ec` set when any part of the tree could not be removed; what
// could be removed is gone.
bool RemoveTree(const std::filesystem::path& root, std::error_code& ec);

}  // namespace tools
