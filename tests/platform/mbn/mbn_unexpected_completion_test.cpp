// What the layer does with a function that misbehaves: completions for
// transactions nobody waits for, or for another command, are logged and
// dropped, transfers that arrive glued together or cut in pieces are read
// all the same, and a function that restarts on the same node is opened
// anew. The function here is a script on a pty of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_endpoint_class.h"
#include "mbn/mbim_fragments.h"
#include "mbn/mbim_status.h"
#include "mbn/mbim_stream.h"
#include "mbn/mbn_log.h"
#include "recording_sink.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

using mbim::Bytes;
using mbim::Message;

const mbim::Uuid kTunnel = *mbim::ParseUuid("DA138C64-6515-4893-92B2-A1E1CA7C81CA");
constexpr const wchar_t* kId = L"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";

// A scripted function: answers OPEN and the basic-connect queries, and hands
// every set command to `onSet`, which writes whatever the test wants.
class ScriptedFunction {
 public:
  using SetHandler = std::function<void(const Message& command, int fd)>;
  void OnSet(SetHandler handler) {
    std::lock_guard<std::mutex> lock(handlerLock_);
    onSet_ = std::move(handler);
  }

  ScriptedFunction() { Start(); }
  ~ScriptedFunction() { Stop(); }
  // The node a host opens: a link to the pty, which a restart moves.
  const std::string& path() const { return link_; }
  void LinkAt(const std::string& link) {
    link_ = link;
    ::unlink(link_.c_str());
    ASSERT_EQ(::symlink(pty_.c_str(), link_.c_str()), 0);
  }
  // The function restarts: its device hangs up and a new one takes the
  // same node.
  void Restart() {
    Stop();
    Start();
    LinkAt(link_);
  }

  static void Write(int fd, const Bytes& b) { ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

 private:
  void Start() {
    stop_ = false;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    char name[128];
    ::ptsname_r(master_, name, sizeof name);
    pty_ = name;
    if (link_.empty()) link_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    thread_.join();
    ::close(slave_);
    ::close(master_);
  }
  void Run() {
    mbim::TransferReader reader;
    mbim::MessageAssembler assembler;
    std::uint8_t buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      reader.Feed(buf, static_cast<std::size_t>(n));
      while (auto t = reader.Next(nullptr)) {
        auto o = assembler.Add(*t);
        if (o.result != mbim::MessageAssembler::Result::kMessage) continue;
        const Message& m = o.message;
        if (m.type == mbim::kOpenMsg) Write(master_, mbim::Encode(Message::OpenDone(m.transactionId, 0))[0]);
        if (m.type != mbim::kCommandMsg) continue;
        if (m.service == mbim::kBasicConnect) {
          Bytes info;
          std::uint32_t status = mbim::kStatusNoDeviceSupport;
          if (m.cid == mbim::kCidDeviceServices) {
            mbim::DeviceServices ds;
            ds.services.push_back({kTunnel, 0, 0, {1}});
            info = mbim::EncodeDeviceServices(ds);
            status = 0;
          }
          Write(master_, mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid, status, info))[0]);
        } else {
          SetHandler handler;
          {
            std::lock_guard<std::mutex> lock(handlerLock_);
            handler = onSet_;
          }
          if (handler) handler(m, master_);
        }
      }
    }
  }

  std::mutex handlerLock_;
  SetHandler onSet_;
  int master_ = -1, slave_ = -1;
  std::string pty_, link_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class MisbehavingFunction : public ::testing::Test {
 protected:
  void SetUp() override {
    function_.LinkAt((root_.path() / "mbim0").string());
    win32::devices::DeviceTable table;
    win32::devices::DeviceRow row;
    row.instanceId = "PCI\\VEN_1234&DEV_5678\\1";
    row.className = "Net";
    row.properties[mbim::kInterfaceIdProperty] = "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
    row.interfaces.push_back({mbim::kEndpointInterfaceClass, "\\\\?\\PCI#1", function_.path()});
    table.devices.push_back(row);
    ASSERT_TRUE(win32::devices::Save(table));
    mbn::SetLogSink([this](const std::string& line) {
      std::unique_lock<std::mutex> lock(logLock_);
      log_.push_back(line);
      // A test may hold up the report of a lost device (for a bounded time),
      // as a busy reader would be late to see the loss.
      if (holdLoss_ && line.find(" lost: ") != std::string::npos)
        lossReleased_.wait_for(lock, std::chrono::seconds(1), [this] { return !holdLoss_; });
    });
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_MbnDeviceServicesManager, nullptr, CLSCTX_ALL, IID_IMbnDeviceServicesManager,
                               reinterpret_cast<void**>(manager_.Put())),
              S_OK);
    ComPtr<IConnectionPointContainer> container;
    manager_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put()));
    ASSERT_EQ(container->FindConnectionPoint(IID_IMbnDeviceServicesEvents, point_.Put()), S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IMbnDeviceServicesEvents*>(&sink_), &cookie_), S_OK);
    ComPtr<IMbnDeviceServicesContext> context;
    ASSERT_EQ(manager_->GetDeviceServicesContext(kId, context.Put()), S_OK);
    ASSERT_EQ(context->GetDeviceService(L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}", service_.Put()), S_OK);
    ULONG rid = 0;
    ASSERT_EQ(service_->OpenCommandSession(&rid), S_OK);
    ASSERT_EQ(sink_.WaitFor("OpenCommandSession", rid).status, S_OK);
  }
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    service_.Reset();
    manager_.Reset();
    point_.Reset();
    CoUninitialize();
    mbn::SetLogSink(nullptr);
  }
  ULONG SendSet() {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
    ULONG rid = 0;
    EXPECT_EQ(service_->SetCommand(1, a, &rid), S_OK);
    SafeArrayDestroy(a);
    return rid;
  }
  // The session as the layer reports it once the host's service has seen
  // the function's device hang up (it drops the device's clients), within a
  // bound.
  HRESULT SessionOpenAfterLoss(BOOL* open) {
    HRESULT hr = E_FAIL;
    for (int i = 0; i < 200; ++i) {
      hr = service_->get_IsCommandSessionOpen(open);
      if (FAILED(hr) || !*open) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return hr;
  }
  int Logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(logLock_);
    int n = 0;
    for (const auto& l : log_) n += l.find(part) != std::string::npos;
    return n;
  }

  testing_support::ScopedHostRoot root_;
  ScriptedFunction function_;
  ComPtr<IMbnDeviceServicesManager> manager_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  ComPtr<IMbnDeviceService> service_;
  mbn_test::RecordingSink sink_;
  std::mutex logLock_;
  std::vector<std::string> log_;
  bool holdLoss_ = false;  // guarded by logLock_
  std::condition_variable lossReleased_;
};

TEST_F(MisbehavingFunction, CompletionsForNoWaitingCommandAreLoggedAndDropped) {
  function_.OnSet([](const Message& m, int fd) {
    // One for a transaction never sent, one for the right transaction but
    // another CID, then the real answer; the first two in one write.
    Bytes glued = mbim::Encode(Message::CommandDone(m.transactionId + 100, m.service, m.cid, 0, {'x'}))[0];
    const Bytes wrongCid = mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid + 1, 0, {'y'}))[0];
    glued.insert(glued.end(), wrongCid.begin(), wrongCid.end());
    ScriptedFunction::Write(fd, glued);
    ScriptedFunction::Write(fd, mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid, 0, {'o', 'k'}))[0]);
  });
  const ULONG rid = SendSet();
  const auto e = sink_.WaitFor("SetCommand", rid);
  ASSERT_EQ(e.status, S_OK);
  EXPECT_EQ(e.data, (std::vector<unsigned char>{'o', 'k'}));
  // The host's service drops the completion nobody asked for; the one for
  // another CID reaches the layer, which drops it.
  EXPECT_EQ(Logged("late or unexpected completion dropped"), 1);
  int sets = 0;
  for (const auto& ev : sink_.events()) sets += ev.name == "SetCommand";
  EXPECT_EQ(sets, 1);
}

TEST_F(MisbehavingFunction, ATransferCutIntoPiecesIsReadWhole) {
  function_.OnSet([](const Message& m, int fd) {
    const Bytes answer = mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid, 0, Bytes(300, 'z')))[0];
    for (std::size_t at = 0; at < answer.size(); at += 7) {
      ScriptedFunction::Write(fd, Bytes(answer.begin() + at, answer.begin() + std::min(at + 7, answer.size())));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto e = sink_.WaitFor("SetCommand", SendSet());
  ASSERT_EQ(e.status, S_OK);
  EXPECT_EQ(e.data, Bytes(300, 'z'));
}

TEST_F(MisbehavingFunction, AFunctionRestartedOnTheSameNodeIsOpenedAgainAtOnce) {
  function_.OnSet([](const Message& m, int fd) {
    ScriptedFunction::Write(fd, mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid, 0, {'o', 'k'}))[0]);
  });
  ASSERT_EQ(sink_.WaitFor("SetCommand", SendSet()).status, S_OK);
  {
    std::lock_guard<std::mutex> lock(logLock_);
    holdLoss_ = true;
  }
  function_.Restart();
  // The session belonged to the function before the restart; the new one
  // is opened and answers.
  BOOL open = TRUE;
  EXPECT_EQ(SessionOpenAfterLoss(&open), S_OK);
  EXPECT_FALSE(open);
  ULONG rid = 0;
  ASSERT_EQ(service_->OpenCommandSession(&rid), S_OK);
  EXPECT_EQ(sink_.WaitFor("OpenCommandSession", rid).status, S_OK);
  EXPECT_EQ(sink_.WaitFor("SetCommand", SendSet()).status, S_OK);
  {
    std::lock_guard<std::mutex> lock(logLock_);
    holdLoss_ = false;
  }
  lossReleased_.notify_all();
  EXPECT_EQ(Logged(" lost: "), 1);
}

TEST_F(MisbehavingFunction, ACompletionHandlerCanUseTheLayerAfterItsFunctionRestarted) {
  function_.OnSet([](const Message& m, int fd) {
    ScriptedFunction::Write(fd, mbim::Encode(Message::CommandDone(m.transactionId, m.service, m.cid, 0, {'o', 'k'}))[0]);
  });
  // Inside the completion the function restarts and the handler asks the
  // layer about its session: the endpoint whose reader runs the handler is
  // replaced from within that handler.
  std::atomic<bool> asked{false};
  std::atomic<HRESULT> askResult{E_FAIL};
  std::atomic<BOOL> askOpen{TRUE};
  sink_.onEvent = [&](const std::string& name) {
    if (name != "SetCommand" || asked.exchange(true)) return;
    function_.Restart();
    BOOL open = TRUE;
    askResult = SessionOpenAfterLoss(&open);
    askOpen = open;
  };
  ASSERT_EQ(sink_.WaitFor("SetCommand", SendSet()).status, S_OK);
  sink_.onEvent = nullptr;
  EXPECT_EQ(askResult.load(), S_OK);
  EXPECT_FALSE(askOpen.load());
  ULONG rid = 0;
  ASSERT_EQ(service_->OpenCommandSession(&rid), S_OK);
  EXPECT_EQ(sink_.WaitFor("OpenCommandSession", rid).status, S_OK);
  EXPECT_EQ(sink_.WaitFor("SetCommand", SendSet()).status, S_OK);
  for (int i = 0; i < 300 && Logged(" lost: ") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Logged(" lost: "), 1);
}

TEST_F(MisbehavingFunction, AFunctionErrorFailsItsCommand) {
  function_.OnSet([](const Message& m, int fd) {
    ScriptedFunction::Write(fd, mbim::Encode(Message::FunctionError(m.transactionId, mbim::kErrorUnknown))[0]);
  });
  EXPECT_EQ(sink_.WaitFor("SetCommand", SendSet()).status, E_FAIL);
}

}  // namespace
