/*
 * Keeps the device table as a JSON file under the host root. Load reads the file within a size
 * limit and turns each object of its device array into a row; Save raises the generation, writes
 * all rows back and replaces the file in one step. RowFromJson and RowToJson mirror each other, so
 * a field added to one needs the same key in the other, or it is lost on the next save.
 */
#include "win32/device_table.h"

#include <cjson/cJSON.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "atomic_file.h"
#include "machine_follower.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace win32::devices {

namespace {

// 16 * 1048576 = 16777216 bytes.
constexpr std::size_t kMaxTableBytes = 16u << 20;

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A missing key and a value of another type both give an empty string, so callers cannot tell them
// from an empty value.
std::string Str(const cJSON* obj, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  return cJSON_IsString(v) && v->valuestring ? v->valuestring : "";
}

// cJSON's loop takes a null array as empty, so a missing key gives an empty list; items that are
// not strings are skipped.
std::vector<std::string> StrList(const cJSON* obj, const char* key) {
  std::vector<std::string> out;
  const cJSON* arr = cJSON_GetObjectItemCaseSensitive(obj, key);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, arr) {
    if (cJSON_IsString(item) && item->valuestring) out.emplace_back(item->valuestring);
  }
  return out;
}

// The caller owns the array until it is added to a parent.
cJSON* ToJson(const std::vector<std::string>& list) {
  cJSON* arr = cJSON_CreateArray();
  for (const auto& s : list) cJSON_AddItemToArray(arr, cJSON_CreateString(s.c_str()));
  return arr;
}

// No field is required: absent text becomes empty, and absent numbers keep the row's defaults.
DeviceRow RowFromJson(const cJSON* d) {
  DeviceRow row;
  row.instanceId = Str(d, "instanceId");
  row.hardwareIds = StrList(d, "hardwareIds");
  row.compatibleIds = StrList(d, "compatibleIds");
  row.friendlyName = Str(d, "friendlyName");
  row.description = Str(d, "description");
  row.className = Str(d, "class");
  row.classGuid = Str(d, "classGuid");
  row.service = Str(d, "service");
  row.manufacturer = Str(d, "manufacturer");
  row.driverVersion = Str(d, "driverVersion");
  row.parent = Str(d, "parent");
  row.tty = Str(d, "tty");
  if (const cJSON* n = cJSON_GetObjectItemCaseSensitive(d, "comNumber"); cJSON_IsNumber(n)) row.comNumber = n->valueint;
  const cJSON* present = cJSON_GetObjectItemCaseSensitive(d, "present");
  // Only an explicit false marks a device absent; a row without the key, or with a value that is
  // not a Boolean, counts as present.
  row.present = !cJSON_IsBool(present) || cJSON_IsTrue(present);
  // Read from valuedouble because cJSON caps valueint at 2147483647, which would alter larger
  // unsigned codes.
  if (const cJSON* p = cJSON_GetObjectItemCaseSensitive(d, "problemCode"); cJSON_IsNumber(p))
    row.problemCode = static_cast<std::uint32_t>(p->valuedouble);
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(d, "interfaces")) {
    row.interfaces.push_back({Str(item, "classGuid"), Str(item, "path"), Str(item, "node")});
  }
  cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(d, "properties")) {
    // The member's name is the property key; if a name occurs twice, the later value wins.
    if (cJSON_IsString(item) && item->string && item->valuestring) row.properties[item->string] = item->valuestring;
  }
  return row;
}

// Each child is handed over to its parent, so deleting the root frees the whole tree.
cJSON* RowToJson(const DeviceRow& row) {
  cJSON* d = cJSON_CreateObject();
  cJSON_AddStringToObject(d, "instanceId", row.instanceId.c_str());
  cJSON_AddItemToObject(d, "hardwareIds", ToJson(row.hardwareIds));
  cJSON_AddItemToObject(d, "compatibleIds", ToJson(row.compatibleIds));
  cJSON_AddStringToObject(d, "friendlyName", row.friendlyName.c_str());
  cJSON_AddStringToObject(d, "description", row.description.c_str());
  cJSON_AddStringToObject(d, "class", row.className.c_str());
  cJSON_AddStringToObject(d, "classGuid", row.classGuid.c_str());
  cJSON_AddStringToObject(d, "service", row.service.c_str());
  cJSON_AddStringToObject(d, "manufacturer", row.manufacturer.c_str());
  cJSON_AddStringToObject(d, "driverVersion", row.driverVersion.c_str());
  cJSON_AddStringToObject(d, "parent", row.parent.c_str());
  cJSON_AddNumberToObject(d, "comNumber", row.comNumber);
  cJSON_AddStringToObject(d, "tty", row.tty.c_str());
  cJSON_AddBoolToObject(d, "present", row.present);
  cJSON_AddNumberToObject(d, "problemCode", row.problemCode);
  cJSON* ifs = cJSON_AddArrayToObject(d, "interfaces");
  for (const auto& i : row.interfaces) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "classGuid", i.classGuid.c_str());
    cJSON_AddStringToObject(o, "path", i.path.c_str());
    cJSON_AddStringToObject(o, "node", i.node.c_str());
    cJSON_AddItemToArray(ifs, o);
  }
  cJSON* props = cJSON_AddObjectToObject(d, "properties");
  for (const auto& [k, v] : row.properties) cJSON_AddStringToObject(props, k.c_str(), v.c_str());
  return d;
}

}  // namespace

fs::path TablePath() {
  const fs::path root = host::Root();
  detail::FollowMachineIfChosen(root);
  return root / "Devices" / "devices.json";
}

DeviceTable Load() { return Load(TablePath()); }

// When reading or parsing fails, the result is a default table, which a caller cannot tell from
// one without devices.
DeviceTable Load(const fs::path& file) {
  DeviceTable table;
  // Never held by a FIFO or device planted at the table's place, and bounded.
  win32::detail::ReadLimits limits;
  limits.maxBytes = kMaxTableBytes;
  const auto bytes = win32::detail::ReadWholeFile(file.string(), nullptr, limits);
  if (!bytes) return table;
  const std::string& text = *bytes;
  JsonPtr doc(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
  if (!doc) return table;
  if (const cJSON* g = cJSON_GetObjectItemCaseSensitive(doc.get(), "generation"); cJSON_IsNumber(g))
    table.generation = static_cast<std::uint64_t>(g->valuedouble);
  const cJSON* d = nullptr;
  cJSON_ArrayForEach(d, cJSON_GetObjectItemCaseSensitive(doc.get(), "devices")) {
    // Entries that are not objects are dropped, and the next Save does not write them back.
    if (cJSON_IsObject(d)) table.devices.push_back(RowFromJson(d));
  }
  return table;
}

bool Save(DeviceTable& table) { return Save(table, TablePath()); }

bool Save(DeviceTable& table, const fs::path& path) {
  std::error_code ec;
  // The error is not looked at, because a folder that could not be made shows up as a failed write
  // below.
  fs::create_directories(path.parent_path(), ec);
  // Raised in the caller's table before the write, so it stays raised even when the save fails.
  ++table.generation;
  JsonPtr doc(cJSON_CreateObject(), cJSON_Delete);
  // cJSON keeps numbers as doubles, so the generation is exact up to 2^53 = 9007199254740992.
  cJSON_AddNumberToObject(doc.get(), "generation", static_cast<double>(table.generation));
  cJSON* arr = cJSON_AddArrayToObject(doc.get(), "devices");
  for (const auto& row : table.devices) cJSON_AddItemToArray(arr, RowToJson(row));
  // The text comes from cJSON's allocator and must go back through cJSON_free; null means that
  // printing failed, and the old file is then left as it was.
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(doc.get()), cJSON_free);
  if (!text) return false;

  // A new file renamed over the old one: a reader sees one whole table, and
  // a link planted at the table's place is replaced, not written through.
  return win32::detail::ReplaceFileAtomically(path.string(), std::string(text.get()) + "\n") == 0;
}

// A number of 3 gives "COM3"; zero or less means that the row has no port, and gives an empty
// name.
std::string PortName(const DeviceRow& row) {
  return row.comNumber > 0 ? "COM" + std::to_string(row.comNumber) : std::string();
}

}  // namespace win32::devices
