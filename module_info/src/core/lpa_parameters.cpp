/*
 * Keeps the configurable settings behind one table of names, types and access flags, and reads or
 * writes them by name. A set request is looked up, checked for access and type, converted from
 * text if needed, and passed by row id to a store helper. That helper writes a variable here or
 * hands the value to the HTTP, reader, log or memory module. The getter follows the same ids back.
 * Loading the configuration file splits lines into keys and values and feeds them through the same
 * setter, so both routes obey the same checks.
 */
#include "core/lpa_parameters.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lpa_api.h"
#include "core/lpa_error.h"
#include "core/lpa_file.h"
#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "core/lpa_utils.h"
#include "driver/httpmedia_manager.h"
#include "driver/semedia_manager.h"

// Each row holds id, name, value type and a restricted flag. The ids, not the positions, tie a row
// to the switches in the store helpers and the getter, so rows may be reordered but an id must not
// change alone. A new parameter needs a case in both places. The row with the null name ends the
// search in Find and has to stay last.
const LpaParameterRow LpaParameterTable[] = {
    {1, "readerName", LPA_PARAMETER_TYPE_STRING, 0},
    {2, "sendPIRDuringDownloadProfile", LPA_PARAMETER_TYPE_BOOL, 1},
    {7, "activateCURLDebugMode", LPA_PARAMETER_TYPE_BOOL, 1},
    {8, "CURL_SSL_VERIFYPEER", LPA_PARAMETER_TYPE_BOOL, 1},
    {9, "CURL_SSL_VERIFYHOST", LPA_PARAMETER_TYPE_BOOL, 1},
    {3, "addLeToApduCase4", LPA_PARAMETER_TYPE_BOOL, 0},
    {4, "logLevel", LPA_PARAMETER_TYPE_STRING, 0},
    {5, "logMaxSize", LPA_PARAMETER_TYPE_LONG, 0},
    {6, "profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, 0},
    {10, "CURL_CONNECT_TIMEOUT", LPA_PARAMETER_TYPE_LONG, 0},
    {11, "CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, 0},
    {12, "certPath", LPA_PARAMETER_TYPE_STRING, 0},
    {13, "deviceInfoTlv", LPA_PARAMETER_TYPE_STRING, 0},
    {14, "MEM_ERR_IF_MEM_COUNTER_EQ", LPA_PARAMETER_TYPE_LONG, 0},
    {15, "MEM_ERR_IF_MEM_COUNTER_GT", LPA_PARAMETER_TYPE_LONG, 0},
    {16, "MEM_ERR_IF_MEM_COUNTER_GE", LPA_PARAMETER_TYPE_LONG, 0},
    {17, "MEM_ERR_IF_SIZE_REQUESTED_EQ", LPA_PARAMETER_TYPE_LONG, 0},
    {18, "MEM_ERR_IF_SIZE_REQUESTED_GT", LPA_PARAMETER_TYPE_LONG, 0},
    {19, "MEM_ERR_IF_SIZE_REQUESTED_GE", LPA_PARAMETER_TYPE_LONG, 0},
    {999, nullptr, 0, 0},
};

namespace {

bool g_override = false;  // nothing sets it: restricted parameters keep their defaults
// Set once a file has been read to its end; later load calls then return at once.
bool g_configLoaded = false;
std::uint8_t g_sendPir = 1, g_addLe = 1, g_refreshFlag = 1;
// The extra byte in both text buffers holds the terminator, so a text of exactly the maximum
// length still fits.
char g_certPath[kLpaCertPathMax + 1] = {};
char g_deviceInfoText[kLpaDeviceInfoTextMax + 1] = {};
std::uint8_t g_deviceInfo[kLpaDeviceInfoTextMax / 2 + 1] = {};
std::int32_t g_deviceInfoCount = 0;

// Returns the first row whose name matches without regard to case, or null for a null or unknown
// name. The pointer refers to the static table and stays valid.
const LpaParameterRow* Find(const char* name) {
  if (!name) return nullptr;
  for (const LpaParameterRow* row = LpaParameterTable; row->name; ++row)
    if (compareEqualStringIgnoringCase(row->name, name)) return row;
  return nullptr;
}

// Records the code and returns false, so that a check can fail in a single return statement.
bool Fail(std::int32_t code) {
  lpaSetLastErrorCode(code);
  return false;
}

// A base-10 number, all of the text, inside the int32 range.
bool TextToLong(const char* text, std::int32_t& out) {
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number without this reset.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // Text without digits leaves end at the start, and "12x" leaves it at the x; both are refused.
  // 2147483648 parses as a long long but lies one above INT32_MAX, so it is refused too. On
  // failure out is unchanged.
  if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Only these exact spellings count: "True" or "1" is not accepted. On a match the comma expression
// assigns out and then returns true; otherwise out is left alone.
bool TextToBool(const char* text, bool& out) {
  static const char* const kTrue[] = {"true", "TRUE", "YES", "yes"};
  static const char* const kFalse[] = {"false", "FALSE", "NO", "no"};
  for (const char* t : kTrue)
    if (std::strcmp(text, t) == 0) return out = true, true;
  for (const char* f : kFalse)
    if (std::strcmp(text, f) == 0) return out = false, true;
  return false;
}

// Takes pairs of hex digits and keeps both forms, the text for the getter and the bytes for
// lpaParameterDeviceInfo. "A1B2" gives the bytes A1 B2 and a count of 2. Text that is too long
// leaves the former value in place, while empty, odd-length or non-hex text clears it.
bool SetDeviceInfo(const char* text) {
  const std::size_t n = std::strlen(text);
  if (n > kLpaDeviceInfoTextMax) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  g_deviceInfoCount = 0;
  bool ok = n >= 2 && n % 2 == 0;
  for (std::size_t i = 0; ok && i < n; ++i) ok = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
  if (!ok) {
    lpaLogMessage(LPA_LOG_ERR, "-- Unable to convert DeviceInfoTLV element as ByteArray !!");
    g_deviceInfoText[0] = '\0';
    std::memset(g_deviceInfo, 0, sizeof g_deviceInfo);
    return false;
  }
  for (std::size_t i = 0; i < n; i += 2)
    g_deviceInfo[i / 2] = static_cast<std::uint8_t>(hexDigit2Value(text[i]) << 4 | hexDigit2Value(text[i + 1]));
  // Set last, after the bytes are written. A shorter value does not wipe the bytes of a longer one
  // before it, so only the first g_deviceInfoCount bytes are meaningful.
  g_deviceInfoCount = static_cast<std::int32_t>(n / 2);
  std::memcpy(g_deviceInfoText, text, n + 1);
  return true;
}

// The cases are table ids, while the first argument to the HTTP manager is its own option number:
// id 7 goes to option 2, id 8 to 0 and id 9 to 1. The getter has to use the same pairs.
bool StoreBool(std::int32_t id, bool v) {
  switch (id) {
    case 2: g_sendPir = v; return true;
    case 3: g_addLe = v; return true;
    case 6: g_refreshFlag = v; return true;
    case 7: return httpMediaManagerSetBooleanOption(2, v);
    case 8: return httpMediaManagerSetBooleanOption(0, v);
    case 9: return httpMediaManagerSetBooleanOption(1, v);
    default: return Fail(LPA_ERROR_UNKNOWN_PARAMETER);
  }
}

bool StoreLong(std::int32_t id, std::int32_t v) {
  // Ids 14 to 19 map to selectors 1 to 6, so id 16 becomes 3. The getter repeats this subtraction.
  if (id >= 14 && id <= 19) return lpaCoreMemorySetParamGenerateErr(static_cast<std::uint8_t>(id - 13), v);
  switch (id) {
    case 5: {
      const LpaLogCallbacks* log = lpaLogOperations();
      return log && log->setMaxSize(v);
    }
    case 10: return httpMediaManagerSetLongOption(3, v);
    case 11: return httpMediaManagerSetLongOption(4, v);
    default: return Fail(LPA_ERROR_UNKNOWN_PARAMETER);
  }
}

bool StoreString(std::int32_t id, const char* v) {
  // Lengths are checked before copying, and n + 1 takes the terminator along. A text that is too
  // long is refused whole, not cut, and the old value stays.
  const std::size_t n = std::strlen(v);
  switch (id) {
    case 1:
      if (n > kLpaReaderNameMax) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(seMediaManagerReaderName(), v, n + 1);
      return true;
    case 4: return lpaLogSelectLevel(v);
    case 12:
      if (n > kLpaCertPathMax) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(g_certPath, v, n + 1);
      return true;
    case 13: return SetDeviceInfo(v);
    default: return Fail(LPA_ERROR_UNKNOWN_PARAMETER);
  }
}

// Copies all of the text or nothing: "abc" needs a size of at least 4 because the terminator
// counts.
bool CopyText(const char* text, void* buffer, std::uint32_t size) {
  const std::size_t n = std::strlen(text);
  if (n + 1 > size) return Fail(LPA_ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text, n + 1);
  return true;
}

const char* TypeName(std::int32_t type) {
  return type == LPA_PARAMETER_TYPE_BOOL ? "LPA_PARAMETER_TYPE_BOOL" : type == LPA_PARAMETER_TYPE_LONG ? "LPA_PARAMETER_TYPE_LONG" : "LPA_PARAMETER_TYPE_STRING";
}

// Cuts the text at its first line end and skips its leading blanks.
char* Clean(char* text) {
  // Works in place and returns a pointer into the same buffer, so the result lives only as long as
  // the line it came from. Blanks at the end of the text are kept.
  text[std::strcspn(text, "\r\n")] = '\0';
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

}  // namespace

// Empties the reader name, device info and certificate path. The boolean flags and g_configLoaded
// are not touched.
void lpaParametersManagerInitialize(void) {
  seMediaManagerReaderName()[0] = '\0';
  g_deviceInfoText[0] = '\0';
  std::memset(g_deviceInfo, 0, sizeof g_deviceInfo);
  g_deviceInfoCount = 0;
  g_certPath[0] = '\0';
}

bool lpaParameterAddLe(void) { return g_addLe != 0; }
bool lpaParameterRefreshFlag(void) { return g_refreshFlag != 0; }
bool lpaParameterSendPir(void) { return g_sendPir != 0; }
// Points at the internal buffer, so a later set changes what the caller sees. It is an empty
// string while no path is set.
const char* lpaParameterCertPath(void) { return g_certPath; }
// The pointer is never null, even without device info; callers must go by count, which is 0 in
// that case.
const std::uint8_t* lpaParameterDeviceInfo(std::int32_t* count) {
  if (count) *count = g_deviceInfoCount;
  return g_deviceInfo;
}

// type tells how value is read: a terminated string, an int32_t or a single byte. The logging
// reads it that way before the name is looked up, so the pointer must match type even for an
// unknown name. Text is also accepted for LONG and BOOL rows and converted; no other mix of types
// is. internal only adds a log line and grants no extra access.
bool lpaManagerSetConfigParameter(const char* name, std::int32_t type, const void* value, bool internal) {
  bool result = false;
  if (!name || !value) {
    lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
  } else {
    if (internal) lpaLogMessage(LPA_LOG_DEB, "Internal call to this function");
    lpaLogMessage(LPA_LOG_DEB, "Parameter key name                            : %s", name);
    if (type == LPA_PARAMETER_TYPE_STRING) lpaLogMessage(LPA_LOG_DEB, "Parameter value (Type match cannot be checked): %s", static_cast<const char*>(value));
    else if (type == LPA_PARAMETER_TYPE_LONG) lpaLogMessage(LPA_LOG_DEB, "Parameter value (Type match cannot be checked): %ld", static_cast<long>(*static_cast<const std::int32_t*>(value)));
    else if (type == LPA_PARAMETER_TYPE_BOOL) lpaLogMessage(LPA_LOG_DEB, "Parameter value (Type match cannot be checked): %ld", static_cast<long>(*static_cast<const std::uint8_t*>(value)));
    else lpaLogMessage(LPA_LOG_ERR, "Parameter type given not managed. Value will be not logged!");
    const LpaParameterRow* row = Find(name);
    if (!row) {
      lpaLogMessage(LPA_LOG_ERR, "Parameter key name not identified!");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER);
    } else if (row->restricted && !g_override) {
      lpaLogMessage(LPA_LOG_ERR, "Parameter key not authorized!");
      lpaSetLastErrorCode(LPA_ERROR_PARAMETER_NOT_AUTHORIZED);
    } else if (row->type == LPA_PARAMETER_TYPE_LONG) {
      std::int32_t v = 0;
      if (type == LPA_PARAMETER_TYPE_LONG) {
        v = *static_cast<const std::int32_t*>(value);
        result = StoreLong(row->id, v);
      } else if (type == LPA_PARAMETER_TYPE_STRING && TextToLong(static_cast<const char*>(value), v)) {
        lpaLogMessage(LPA_LOG_DEB, "Conversion from STRING to LONG performed.");
        result = StoreLong(row->id, v);
      } else {
        lpaLogMessage(LPA_LOG_ERR, "Parameter type given is not compatible with parameter key!");
        lpaSetLastErrorCode(LPA_ERROR_INCORRECT_PARAMETER_TYPE);
      }
    } else if (row->type == LPA_PARAMETER_TYPE_STRING) {
      if (type == LPA_PARAMETER_TYPE_STRING) {
        result = StoreString(row->id, static_cast<const char*>(value));
      } else {
        lpaLogMessage(LPA_LOG_ERR, "Parameter type given is not compatible with parameter key!");
        lpaSetLastErrorCode(LPA_ERROR_INCORRECT_PARAMETER_TYPE);
      }
    } else if (row->type == LPA_PARAMETER_TYPE_BOOL) {
      bool v = false;
      if (type == LPA_PARAMETER_TYPE_BOOL) {
        // Any nonzero byte becomes true, so the stored flags hold only 0 or 1.
        result = StoreBool(row->id, *static_cast<const std::uint8_t*>(value) != 0);
      } else if (type == LPA_PARAMETER_TYPE_STRING && TextToBool(static_cast<const char*>(value), v)) {
        lpaLogMessage(LPA_LOG_DEB, "Conversion from STRING to BOOL performed.");
        result = StoreBool(row->id, v);
      } else {
        lpaLogMessage(LPA_LOG_ERR, "Parameter type given is not compatible with parameter key!");
        lpaSetLastErrorCode(LPA_ERROR_INCORRECT_PARAMETER_TYPE);
      }
    } else {
      lpaLogMessage(LPA_LOG_ERR, "Unknown parameter type returned from parameter list! DATA CORRUPTION ERROR CASE");
      lpaSetLastErrorCode(LPA_ERROR_INVALID_PARAMETER_TYPE);
    }
  }
  lpaLogMessage(LPA_LOG_DEB, "-- lpaManagerSetConfigParameter() return %s", result ? "true" : "false");
  return result;
}

// Stricter than the setter: type must equal the type of the row, with no conversion to or from
// text. Restricted parameters cannot be read either.
bool lpaManagerGetConfigParameter(const char* name, std::int32_t type, void* buffer, std::uint32_t size) {
  if (!name || !buffer || size == 0) return Fail(LPA_ERROR_INVALID_PARAMETER);
  const LpaParameterRow* row = Find(name);
  if (!row) return Fail(LPA_ERROR_INVALID_PARAMETER);
  if (row->restricted && !g_override) return Fail(LPA_ERROR_PARAMETER_NOT_AUTHORIZED);
  if (type != row->type) {
    lpaLogMessage(LPA_LOG_ERR, "Parameter type given does not match parameter key default type (%s)", TypeName(row->type));
    return Fail(LPA_ERROR_INVALID_PARAMETER_TYPE);
  }
  // BOOL values fill exactly one byte and LONG values exactly four, so the size must match. For
  // strings only a minimum applies, checked later in CopyText.
  if ((row->type == LPA_PARAMETER_TYPE_BOOL && size != 1) || (row->type == LPA_PARAMETER_TYPE_LONG && size != 4)) {
    lpaLogMessage(LPA_LOG_ERR, "Size of variable receiving value does not match value type!");
    return Fail(LPA_ERROR_INVALID_PARAMETER_TYPE);
  }
  auto* b = static_cast<std::uint8_t*>(buffer);
  bool v = false;
  std::int32_t l = 0;
  switch (row->id) {
    case 2: *b = g_sendPir; return true;
    case 3: *b = g_addLe; return true;
    case 6: *b = g_refreshFlag; return true;
    case 7: if (!httpMediaManagerGetBooleanOption(2, &v)) return false; *b = v; return true;
    case 8: if (!httpMediaManagerGetBooleanOption(0, &v)) return false; *b = v; return true;
    case 9: if (!httpMediaManagerGetBooleanOption(1, &v)) return false; *b = v; return true;
    // Numbers are copied as bytes, so the buffer does not have to be aligned for an int32_t.
    case 5: l = lpaLogGetMaxSizeValue(); std::memcpy(buffer, &l, 4); return true;
    case 10: if (!httpMediaManagerGetLongOption(3, &l)) return false; std::memcpy(buffer, &l, 4); return true;
    case 11: if (!httpMediaManagerGetLongOption(4, &l)) return false; std::memcpy(buffer, &l, 4); return true;
    case 1: return CopyText(seMediaManagerReaderName(), buffer, size);
    case 4: {
      const LpaLogCallbacks* log = lpaLogOperations();
      // The level is not stored here but asked from the active logger and turned into its name.
      // Without a logger or a known name the call fails and leaves the buffer untouched.
      const char* level = log ? lpaLogLevelName(log->getLevel()) : nullptr;
      if (!level) return Fail(LPA_ERROR_PARAMETER_INTERNAL_ERROR);
      return CopyText(level, buffer, size);
    }
    case 12: return CopyText(g_certPath, buffer, size);
    case 13: return CopyText(g_deviceInfoText, buffer, size);
    default:
      if (row->id >= 14 && row->id <= 19) {
        if (!lpaCoreMemoryGetGenerateErr(static_cast<std::uint8_t>(row->id - 13), &l)) return false;
        std::memcpy(buffer, &l, 4);
        return true;
      }
      return Fail(LPA_ERROR_UNKNOWN_PARAMETER);
  }
}

// False means only that a required pointer was null. An unknown name still returns true, with
// exists false and type set to LPA_PARAMETER_TYPE_MISSING. writable may be null.
bool lpaManagerIsConfigParameterExist(const char* name, std::int32_t* type, bool* exists, bool* writable) {
  if (!name || !type || !exists) return false;
  const LpaParameterRow* row = Find(name);
  *exists = row != nullptr;
  *type = row ? row->type : LPA_PARAMETER_TYPE_MISSING;
  if (writable) *writable = row && (!row->restricted || g_override);
  return true;
}

// Reads the file at most once: after a successful load further calls return true without looking
// at path. A file that cannot be opened does not count as loaded, so a later call may try again.
// Bad entries are logged and skipped and do not change the result.
bool lpaConfigFileLoad(const char* path, bool* opened) {
  lpaLogMessage(LPA_LOG_DEB, "lpaConfigFileLoad() ...");
  if (g_configLoaded) {
    lpaLogMessage(LPA_LOG_DEB, "configuration file already loaded");
    if (opened) *opened = true;
    return true;
  }
  lpaLogMessage(LPA_LOG_DEB, "opening '%s' configuration file ...", path ? path : "");
  FILE* file = lpaFileOpenRead(path);
  if (!file) {
    lpaLogMessage(LPA_LOG_WAR, "unable to open configuration file");
    if (opened) *opened = false;
    return false;
  }
  lpaLogMessage(LPA_LOG_DEB, "loading '%s' configuration file ...", path);
  char line[kLpaConfigLineMax + 1];
  // An entry has to fit in kLpaConfigLineMax characters, since fgets hands over a longer line in
  // pieces.
  while (std::fgets(line, sizeof line, file)) {
    char* entry = Clean(line);
    // Blank lines are skipped, as are lines whose first visible character is #, / or ;. A single
    // slash is enough.
    if (!*entry || *entry == '#' || *entry == '/' || *entry == ';') continue;
    lpaLogMessage(LPA_LOG_DEB, "Parsing configuration entry '%s' ...", entry);
    // Splits at the first '=', so a value may contain more of them. From "  logMaxSize=5000" come
    // the key "logMaxSize" and the value "5000", which the setter converts to a number and stores
    // under id 5.
    char* eq = std::strchr(entry, '=');
    if (!eq) {
      lpaLogMessage(LPA_LOG_WAR, "Separator not found on Configuration entry!");
      continue;
    }
    *eq = '\0';
    char* key = Clean(entry);
    char* value = Clean(eq + 1);
    if (!*key || !*value) {
      lpaLogMessage(LPA_LOG_WAR, "Incorrect configuration entry !");
      continue;
    }
    lpaLogMessage(LPA_LOG_INF, "managing LPA parameter : '%s'='%s'", key, value);
    std::int32_t type = 0;
    bool exists = false;
    bool writable = false;
    // The return value can be ignored because none of these pointers is null. Asking first lets
    // the log tell an unknown name from a restricted one.
    lpaManagerIsConfigParameterExist(key, &type, &exists, &writable);
    if (!exists) {
      lpaLogMessage(LPA_LOG_WAR, "parameter '%s' not exit or not supported", key);
    } else if (!writable) {
      lpaLogMessage(LPA_LOG_WAR, "No access right to update LPA parameter '%s' with value '%s' !", key, value);
    } else if (lpaManagerSetConfigParameter(key, LPA_PARAMETER_TYPE_STRING, value, true)) {
      lpaLogMessage(LPA_LOG_INF, "LPA parameter '%s' configured successfully with value '%s'", key, value);
    } else {
      lpaLogMessage(LPA_LOG_WAR, "Unable to set LPA parameter '%s' with value '%s' !", key, value);
    }
  }
  g_configLoaded = true;
  lpaLogMessage(LPA_LOG_DEB, "Closing configuration file ...");
  std::fclose(file);
  if (opened) *opened = true;
  return true;
}
