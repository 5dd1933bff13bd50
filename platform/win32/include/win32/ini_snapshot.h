// One profile file read and parsed once, for a caller that takes many keys
// from the same file: each key answers as the profile functions would on the
// file as it was when it was loaded, without reading the file again.
//
// Loading opens without blocking and reads only a regular file, within the
// caller's bound; what stands at the name instead (a symbolic link the caller
// refuses, a FIFO, device, socket or folder, a file over the bound) is told
// apart, so that a caller can treat it as damaged.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

namespace detail {
class IniDocument;
}

class ProfileSnapshot {
 public:
  enum class State {
    Read,        // a regular file within the bound, parsed
    Missing,     // nothing at the name (or its folder is missing)
    Link,        // a symbolic link, refused by the limits
    NotRegular,  // a FIFO, device, socket or folder
    TooLarge,    // a regular file over the bound
    Unreadable,  // any other failure (no permission, a read error)
  };
  struct Limits {
    std::size_t maxBytes = static_cast<std::size_t>(-1);
    bool refuseLink = false;
  };

  // The file named as the profile functions name it (a bare name is in the
  // Windows folder). Anything but State::Read answers every key as missing.
  static ProfileSnapshot Load(const wchar_t* fileName, const Limits& limits);
  // The document of these bytes, as a file holding them would load.
  static ProfileSnapshot Parse(std::string_view bytes);

  State state() const { return state_; }
  // The value the profile functions give for the key (trimmed, one pair of
  // enclosing quotes removed, whole); nullopt when the section, the key or
  // its "=" is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::optional<std::wstring> Value(const wchar_t* section, const wchar_t* key) const;

 private:
  State state_ = State::Missing;
  std::shared_ptr<const detail::IniDocument> doc_;
};

}  // namespace win32
