/*
 * Reads an INI file once and answers lookups from that fixed copy, so later changes to the file do
 * not show. Load resolves the path, reads the bytes within the caller's limits and hands them to
 * Parse. A failed read leaves the snapshot without a document and with a state derived from errno.
 */
#include "win32/ini_snapshot.h"

#include <cerrno>

#include "atomic_file.h"
#include "ini_document.h"
#include "ini_file.h"
#include "win32/text.h"

namespace win32 {

namespace {

// Errors without a case of their own, such as EACCES, count as Unreadable.
ProfileSnapshot::State StateOfError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ProfileSnapshot::State::Missing;
    case ELOOP:
      return ProfileSnapshot::State::Link;
    case EISDIR:
    case EINVAL:
    case ENXIO:
      return ProfileSnapshot::State::NotRegular;
    case EFBIG:
      return ProfileSnapshot::State::TooLarge;
    default:
      return ProfileSnapshot::State::Unreadable;
  }
}

}  // namespace

ProfileSnapshot ProfileSnapshot::Load(const wchar_t* fileName, const Limits& limits) {
  const std::string path = detail::ProfilePath(fileName ? WideToUtf8(fileName) : std::string("win.ini"));
  int error = 0;
  const auto bytes =
      detail::ReadWholeFile(path, &error, detail::ReadLimits{.maxBytes = limits.maxBytes, .followLink = !limits.refuseLink});
  if (!bytes) {
    ProfileSnapshot s;
    s.state_ = StateOfError(error);
    return s;
  }
  return Parse(*bytes);
}

ProfileSnapshot ProfileSnapshot::Parse(std::string_view bytes) {
  ProfileSnapshot s;
  s.state_ = State::Read;
  s.doc_ = std::make_shared<const detail::IniDocument>(detail::IniDocument::Parse(bytes));
  return s;
}

std::optional<std::string> ProfileSnapshot::Value(std::string_view section, std::string_view key) const {
  // Without a document, as after a failed Load, a lookup finds nothing.
  if (!doc_) return std::nullopt;
  return doc_->Value(section, key);
}

std::optional<std::wstring> ProfileSnapshot::Value(const wchar_t* section, const wchar_t* key) const {
  if (!section || !key) return std::nullopt;
  // The views point into temporary strings, which live until the end of this statement; the result
  // is a string of its own.
  const auto v = Value(std::string_view(WideToUtf8(section)), std::string_view(WideToUtf8(key)));
  if (!v) return std::nullopt;
  return Utf8ToWide(*v);
}

}  // namespace win32
