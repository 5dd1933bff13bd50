/*
 * Keeps the process-wide view of the Mobile Broadband functions and turns their reports into COM
 * events. Rows come from the device table file and are cached until its signature changes. Resolve
 * makes endpoints on demand, one for each upper-cased id, and replaces one when its node changes
 * or its device hangs up. Arrivals and removals come as device notifications, indications through
 * each endpoint's callback, and both end in Fire. watchLock_ guards the notification, rowsLock_
 * the cached table and lock_ the endpoints; endpoints are closed and events fired with none of
 * them held.
 */
#include "platform.h"

#include <sys/stat.h>

#include <cwctype>

#include "device_service_objects.h"
#include "interface_objects.h"
#include "connection_objects.h"
#include "mbn/mbim_endpoint_class.h"
#include "mbn/mbim_functions.h"
#include "mbn/mbn_log.h"
#include "win32/device_table.h"
#include "win32/host.h"
#include "win32/text.h"

namespace mbn::detail {

// Keys of endpoints_ and knownPaths_ go through this, so {ab-1f} and {AB-1F} name the same
// function.
std::wstring UpperId(const std::wstring& id) {
  std::wstring out = id;
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(c));
  return out;
}

Platform& Platform::Instance() {
  static Platform platform;
  return platform;
}

Platform::Platform() {
  // The set of event points is built once here; Point searches it without a lock.
  for (const IID* iid : {&IID_IMbnInterfaceManagerEvents, &IID_IMbnInterfaceEvents, &IID_IMbnRegistrationEvents,
                         &IID_IMbnSignalEvents, &IID_IMbnRadioEvents, &IID_IMbnConnectionManagerEvents,
                         &IID_IMbnConnectionEvents, &IID_IMbnDeviceServicesEvents}) {
    auto* p = new EventPoint(*iid);
    points_.emplace_back(*iid, ComPtr<EventPoint>::Adopt(p));
  }
  // Made here, so that the watch the table notifications need outlives the
  // platform and can be ended by its destructor.
  EnsureWatch(win32::host::Root().string());
}

// Does nothing while a registration for this root stands. For another root it registers anew first
// and ends the old registration afterwards. A failed registration leaves watch_ null, so the next
// call tries again.
void Platform::EnsureWatch(const std::string& root) const {
  HCMNOTIFICATION old = nullptr;
  {
    std::lock_guard<std::mutex> lock(watchLock_);
    if (watch_ && root == watchedRoot_) return;
    old = watch_;
    watch_ = nullptr;
    CM_NOTIFY_FILTER filter{};
    filter.cbSize = sizeof filter;
    filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    filter.u.DeviceInterface.ClassGuid = *win32::ParseGuid(mbim::kEndpointInterfaceClass);
    if (CM_Register_Notification(&filter, const_cast<Platform*>(this), &Platform::OnNotification, &watch_) !=
        CR_SUCCESS)
      watch_ = nullptr;
    watchedRoot_ = root;
  }
  // Outside the lock: ending a registration waits for its running callback,
  // which may be waiting for the lock itself.
  if (old) CM_Unregister_Notification(old);
}

// The context is the Platform pointer given at registration; events other than arrival and removal
// are ignored.
DWORD Platform::OnNotification(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                               DWORD) {
  if (!context || !data) return 0;
  if (action != CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL && action != CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) return 0;
  static_cast<Platform*>(context)->OnInterfaceChange(action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL,
                                                     data->u.DeviceInterface.SymbolicLink);
  return 0;
}

// An arriving path is looked up in the table. A removed one may be gone from it already, so its id
// comes from knownPaths_, which remembers earlier rows.
void Platform::OnInterfaceChange(bool arrival, const std::wstring& path) {
  const std::wstring key = UpperId(path);
  std::wstring id;
  if (arrival) {
    for (const auto& r : Rows())
      if (UpperId(r.path) == key) id = r.id;
  } else {
    std::lock_guard<std::mutex> lock(rowsLock_);
    auto it = knownPaths_.find(key);
    if (it != knownPaths_.end()) id = it->second;
  }
  // A path that was never listed as a function raises no event.
  if (id.empty()) return;
  if (!arrival) {
    // The function is gone: its endpoint goes with it. The news may come
    // late, after the function came back and a new endpoint opened its
    // device: an endpoint whose device is still there and still listed
    // stays.
    std::shared_ptr<MbimEndpoint> endpoint;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (auto it = endpoints_.find(UpperId(id)); it != endpoints_.end()) endpoint = it->second;
    }
    bool stillThere = false;
    // A hung-up device skips the table check: a row with the same id and node may already stand
    // for the function after its return.
    if (endpoint && !endpoint->DeviceGone())
      for (const auto& r : Rows())
        stillThere = stillThere || (UpperId(r.id) == UpperId(id) && r.node == endpoint->identity().node);
    std::shared_ptr<MbimEndpoint> retired;
    if (endpoint && !stillThere) {
      std::lock_guard<std::mutex> lock(lock_);
      // Looked up again because lock_ was free in between: Resolve may have put a new endpoint
      // here, and only the one judged above may go.
      if (auto it = endpoints_.find(UpperId(id)); it != endpoints_.end() && it->second == endpoint) {
        retired = endpoint;
        endpoints_.erase(it);
      }
    }
    // Outside lock_, as this can wait for the function's CLOSE answer and for the reader, whose
    // handlers could need the lock.
    if (retired) retired->Close();
  }
  // The object carries only the id, so it can also announce a function that is gone.
  ComPtr<InterfaceObject> itf = InterfaceObject::Make(id);
  Fire<IMbnInterfaceManagerEvents>(IID_IMbnInterfaceManagerEvents, [&](IMbnInterfaceManagerEvents* sink) {
    if (arrival)
      sink->OnInterfaceArrival(itf.get());
    else
      sink->OnInterfaceRemoval(itf.get());
  });
}

Platform::~Platform() {
  // The watch ends before the endpoints, since a notification still running uses endpoints_ and
  // the rows.
  HCMNOTIFICATION watch;
  {
    std::lock_guard<std::mutex> lock(watchLock_);
    watch = watch_;
    watch_ = nullptr;
  }
  // Waits for a notification in progress, which may need the watch lock.
  if (watch) CM_Unregister_Notification(watch);
  std::map<std::wstring, std::shared_ptr<MbimEndpoint>> endpoints;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Swapped out so that the closing below runs without the lock.
    endpoints.swap(endpoints_);
  }
  for (auto& [id, e] : endpoints) e->Close();
}

std::vector<Platform::Row> Platform::Rows() const { return *SharedRows(); }

// Returns a shared, read-only table. A reload builds a new vector instead of changing this one, so
// a caller may keep pointers into the rows for as long as it holds the result.
std::shared_ptr<const std::vector<Platform::Row>> Platform::SharedRows() const {
  const std::string root = win32::host::Root().string();
  EnsureWatch(root);
  // The table is read again only when its file changed (it is replaced as a
  // whole on every save).
  std::filesystem::path path;
  {
    std::lock_guard<std::mutex> lock(rowsLock_);
    if (tableRoot_ != root || tablePath_.empty()) {
      tableRoot_ = root;
      tablePath_ = win32::devices::TablePath();
    }
    path = tablePath_;
  }
  // Taken before the file is loaded. If the file is replaced in between, the new rows are stored
  // under the old signature and the next call reads again; taken afterwards, old rows could pass
  // as current.
  TableSignature signature;
  signature.path = path.native();
  struct stat st {};
  // A failed stat leaves present false, so a missing file has a signature too and its result is
  // cached like any other.
  if (::stat(path.c_str(), &st) == 0) {
    signature.present = true;
    signature.inode = st.st_ino;
    signature.size = st.st_size;
    signature.modified = st.st_mtim;
  }
  {
    std::lock_guard<std::mutex> lock(rowsLock_);
    if (rows_ && rowsSignature_ == signature) return rows_;
  }
  auto rows = std::make_shared<std::vector<Row>>();
  for (auto& f : mbim::ListFunctions(win32::devices::Load(path))) {
    Row r;
    r.id = std::move(f.id);
    r.node = std::move(f.node);
    r.manufacturer = std::move(f.manufacturer);
    r.path = std::move(f.path);
    r.key = UpperId(r.id);
    rows->push_back(std::move(r));
  }
  // The lock was free during loading, so two callers may both have read the table; each stores its
  // rows together with the signature that goes with them.
  std::lock_guard<std::mutex> lock(rowsLock_);
  rowsSignature_ = signature;
  rows_ = rows;
  // Entries are kept when their row disappears, so that a later removal notice can still be traced
  // to its id.
  for (const auto& r : *rows) knownPaths_[UpperId(r.path)] = r.id;
  return rows_;
}

bool Platform::Present(const std::wstring& id) const {
  const std::wstring key = UpperId(id);
  const auto rows = SharedRows();
  for (const auto& r : *rows)
    if (r.key == key) return true;
  return false;
}

// Gives an open endpoint for the id. An unlisted id retires its endpoint and gives E_INVALIDARG; a
// live endpoint on the listed node is reused; otherwise a new one is made. If a function moves
// from node A to node B, the node comparison fails, the endpoint for A is retired and one for B
// takes its key.
HRESULT Platform::Resolve(const std::wstring& id, std::shared_ptr<MbimEndpoint>* out) {
  const std::wstring key = UpperId(id);
  std::shared_ptr<MbimEndpoint> endpoint;
  std::shared_ptr<MbimEndpoint> retired;
  // The function may have gone, or come back on another node, or restarted
  // on the same one (its old device hung up): then a new endpoint takes over.
  const Row* found = nullptr;
  // Held to the end of the call, because found points into it.
  const auto rows = SharedRows();
  for (const auto& r : *rows)
    if (r.key == key) found = &r;
  // Asked outside the lock: the device's lock may be held by a slow write.
  std::shared_ptr<MbimEndpoint> hungUp;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (auto it = endpoints_.find(key); it != endpoints_.end()) hungUp = it->second;
  }
  // What remains in hungUp is an endpoint known to be dead. If another thread replaces it before
  // the lock is taken again, the pointers differ below and the replacement is kept.
  if (hungUp && !hungUp->DeviceGone()) hungUp.reset();
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = endpoints_.find(key);
    if (!found) {
      if (it != endpoints_.end()) {
        retired = it->second;
        endpoints_.erase(it);
      }
    } else if (it != endpoints_.end() && it->second->identity().node == found->node && it->second != hungUp) {
      endpoint = it->second;
    } else {
      if (it != endpoints_.end()) retired = it->second;
      endpoint = std::make_shared<MbimEndpoint>(
          MbimEndpoint::Identity{found->id, found->node, found->manufacturer},
          [this](const MbimEndpoint::Identity& identity, const mbim::Message& m, bool subscriberChanged) {
            OnIndication(identity, m, subscriberChanged);
          });
      endpoints_[key] = endpoint;
    }
  }
  // The old endpoint is closed before the new one opens, both without lock_, so that other
  // functions can be resolved during the wait.
  if (retired) retired->Close();
  if (!endpoint) return E_INVALIDARG;
  // On failure the endpoint stays in endpoints_, and the next Resolve tries to open it again.
  if (HRESULT hr = endpoint->EnsureOpen(); FAILED(hr)) return hr;
  if (out) *out = std::move(endpoint);
  return S_OK;
}

EventPoint* Platform::Point(const IID& iid) {
  for (auto& [i, p] : points_)
    if (i == iid) return p.get();
  return nullptr;
}

ULONG Platform::NextRequestId() {
  // Zero is not handed out: when the counter wraps to 0, the next value is taken instead.
  ULONG id = nextRequestId_++;
  if (id == 0) id = nextRequestId_++;
  return id;
}

// Runs on the endpoint's reader thread, so a slow sink delays that function's later messages.
// Basic-connect events carry only an object; the endpoint took the new state before calling, so a
// sink that reads it finds the change.
void Platform::OnIndication(const MbimEndpoint::Identity& identity, const mbim::Message& m, bool subscriberChanged) {
  if (m.service != mbim::kBasicConnect) {
    ComPtr<DeviceServiceObject> service = DeviceServiceObject::Make(identity.interfaceId, m.service);
    // One array serves all sinks and is destroyed after the last call, so a sink that needs the
    // bytes later must copy them.
    SAFEARRAY* data = MakeByteArray(m.info);
    Fire<IMbnDeviceServicesEvents>(IID_IMbnDeviceServicesEvents, [&](IMbnDeviceServicesEvents* sink) {
      sink->OnEventNotification(service.get(), m.cid, data);
    });
    SafeArrayDestroy(data);
    return;
  }
  ComPtr<InterfaceObject> itf = InterfaceObject::Make(identity.interfaceId);
  switch (m.cid) {
    case mbim::kCidRegisterState:
      Fire<IMbnRegistrationEvents>(IID_IMbnRegistrationEvents,
                                   [&](IMbnRegistrationEvents* s) { s->OnRegisterStateChange(itf.get()); });
      break;
    case mbim::kCidPacketService:
      Fire<IMbnRegistrationEvents>(IID_IMbnRegistrationEvents,
                                   [&](IMbnRegistrationEvents* s) { s->OnPacketServiceStateChange(itf.get()); });
      break;
    case mbim::kCidSignalState:
      Fire<IMbnSignalEvents>(IID_IMbnSignalEvents, [&](IMbnSignalEvents* s) { s->OnSignalStateChange(itf.get()); });
      break;
    case mbim::kCidRadioState:
      Fire<IMbnRadioEvents>(IID_IMbnRadioEvents, [&](IMbnRadioEvents* s) { s->OnRadioStateChange(itf.get()); });
      break;
    case mbim::kCidSubscriberReadyStatus:
      // Another subscriber or SIM is announced after the ready state.
      Fire<IMbnInterfaceEvents>(IID_IMbnInterfaceEvents, [&](IMbnInterfaceEvents* s) {
        s->OnReadyStateChange(static_cast<IMbnInterface*>(itf.get()));
        if (subscriberChanged) s->OnSubscriberInformationChange(static_cast<IMbnInterface*>(itf.get()));
      });
      break;
    case mbim::kCidDeviceCaps:
      Fire<IMbnInterfaceEvents>(IID_IMbnInterfaceEvents, [&](IMbnInterfaceEvents* s) {
        s->OnInterfaceCapabilityAvailable(static_cast<IMbnInterface*>(itf.get()));
      });
      break;
    case mbim::kCidConnect: {
      ComPtr<ConnectionObject> connection = ConnectionObject::Make(identity.interfaceId);
      Fire<IMbnConnectionEvents>(IID_IMbnConnectionEvents,
                                 [&](IMbnConnectionEvents* s) { s->OnConnectStateChange(connection.get()); });
      break;
    }
    // Other basic-connect CIDs raise no event.
    default:
      break;
  }
}

}  // namespace mbn::detail
