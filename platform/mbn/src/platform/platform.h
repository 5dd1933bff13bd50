// The layer's process-wide side: the Mobile Broadband functions the host's
// device table lists, one endpoint for each (opened on first use, and made
// anew when the function came back on another node or its device hung up:
// the function restarted), the connection points shared by all managers,
// request ids, and the watch on the table that raises the interface
// arrival and removal events.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "event_point.h"
#include "win32/cfgmgr.h"
#include "mbim_endpoint.h"
#include "com/com_ptr.h"
#include "mbn/mbn_events.h"

namespace mbn::detail {

class Platform {
 public:
  static Platform& Instance();
  ~Platform();

  struct Row {
    std::wstring id;
    std::string node;
    std::wstring manufacturer;
    std::wstring path;  // the endpoint interface's path
    std::wstring key;   // the id in upper case
  };
  // The present functions, in device-table order.
  std::vector<Row> Rows() const;
  // The same rows without a copy: the list as last read, shared.
  std::shared_ptr<const std::vector<Row>> SharedRows() const;
  bool Present(const std::wstring& id) const;

  // The opened endpoint of a present function; E_INVALIDARG for an id the
  // table does not list, else the failure to open it.
  HRESULT Resolve(const std::wstring& id, std::shared_ptr<MbimEndpoint>* endpoint);

  EventPoint* Point(const IID& iid);  // null for an interface without a point
  ULONG NextRequestId();

  // Raises one event on a point with the given interface's sinks.
  template <typename T>
  void Fire(const IID& iid, const std::function<void(T*)>& call) {
    if (EventPoint* p = Point(iid)) p->Fire<T>(call);
  }

 private:
  Platform();
  void OnIndication(const MbimEndpoint::Identity& identity, const mbim::Message& m, bool subscriberChanged);
  // Follows the host root: the watch is made again when it moved.
  void EnsureWatch(const std::string& root) const;
  void OnInterfaceChange(bool arrival, const std::wstring& path);
  static DWORD OnNotification(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                              DWORD size);

  mutable std::mutex lock_;
  // The rows as last read, and what the table file looked like then.
  struct TableSignature {
    std::string path;
    bool present = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const TableSignature& o) const {
      return path == o.path && present == o.present && inode == o.inode && size == o.size &&
             modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
  };
  mutable std::mutex rowsLock_;
  mutable std::string tableRoot_;  // the host root the table's path was made for
  mutable std::filesystem::path tablePath_;
  mutable std::optional<TableSignature> rowsSignature_;
  mutable std::shared_ptr<const std::vector<Row>> rows_;
  // Interface paths of the functions seen, to name a removed one.
  mutable std::map<std::wstring, std::wstring> knownPaths_;  // upper-case path -> id
  mutable std::mutex watchLock_;
  mutable std::string watchedRoot_;
  mutable HCMNOTIFICATION watch_ = nullptr;
  std::map<std::wstring, std::shared_ptr<MbimEndpoint>> endpoints_;  // by upper-case id
  std::vector<std::pair<IID, ComPtr<EventPoint>>> points_;
  std::atomic<ULONG> nextRequestId_{1};
};

std::wstring UpperId(const std::wstring& id);

}  // namespace mbn::detail
