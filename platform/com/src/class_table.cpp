#include "com/class_table.h"

#include <mutex>
#include <vector>

namespace {

struct ComClassEntry {
  CLSID clsid;
  ComClassCreator create;
};

// Built during static initialisation by the layers' registrars, so it is
// made on first use and locked: creation may run on any thread.
struct ComClassTable {
  std::mutex lock;
  std::vector<ComClassEntry> entries;
};

ComClassTable& Table() {
  static ComClassTable table;
  return table;
}

}  // namespace

bool RegisterComClass(REFCLSID clsid, ComClassCreator create) {
  if (!create) return false;
  ComClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const ComClassEntry& entry : table.entries)
    if (entry.clsid == clsid) return false;
  table.entries.push_back({clsid, create});
  return true;
}

ComClassCreator FindComClass(REFCLSID clsid) {
  ComClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const ComClassEntry& entry : table.entries)
    if (entry.clsid == clsid) return entry.create;
  return nullptr;
}
