// The host's Mobile Broadband service keeps its clients apart: a client that
// never reads, a function that never answers its OPEN, a client naming what
// the device table does not list, a malformed command, or a program of
// another user harm no one else; its socket is private whatever the umask.
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_endpoint_class.h"
#include "mbn/mbim_uuid.h"
#include "service_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/device_table.h"

namespace {

using namespace mbn_test;
using Clock = std::chrono::steady_clock;
using mbim::Message;

constexpr const char* kSimFunction = "{3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}";

Message CapsQuery(std::uint32_t tid) {
  return Message::Command(tid, mbim::kBasicConnect, mbim::kCidDeviceCaps, mbim::kQuery, {});
}

class ServiceIsolation : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::SimProcess>();
    ASSERT_EQ(RunService(root_.path(), {"--detach"}), 0);
  }
  void TearDown() override {
    RunService(root_.path(), {"--stop"});
    sim_.reset();
  }
  // A client of the simulated function with its MBIM OPEN done.
  std::unique_ptr<ServiceClient> OpenClient() {
    auto c = std::make_unique<ServiceClient>(ServiceSocket(root_.path()));
    EXPECT_EQ(c->Hello(kSimFunction), "OK");
    EXPECT_TRUE(c->Send(Message::Open(1, mbim::kMaxControlTransfer)));
    auto done = c->Next();
    EXPECT_TRUE(done && done->type == mbim::kOpenDone);
    return c;
  }
  // One query's round trip, or a very long time when it got no answer.
  static std::chrono::microseconds RoundTrip(ServiceClient& c, std::uint32_t tid,
                                             std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto start = Clock::now();
    if (!c.Send(CapsQuery(tid))) return std::chrono::hours(1);
    for (auto m = c.Next(bound); m; m = c.Next(bound))
      if (m->type == mbim::kCommandDone && m->transactionId == tid)
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return std::chrono::hours(1);
  }
  static std::chrono::microseconds P99(ServiceClient& c, int rounds, std::uint32_t firstTid) {
    std::vector<std::chrono::microseconds> times;
    for (int i = 0; i < rounds; ++i) times.push_back(RoundTrip(c, firstTid + static_cast<std::uint32_t>(i)));
    std::sort(times.begin(), times.end());
    return times[times.size() * 99 / 100];
  }
  bool Logged(const std::string& part) {
    for (int i = 0; i < 100; ++i) {
      if (ServiceLog(root_.path()).find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  testing_support::ScopedHostRoot root_;
  std::unique_ptr<sim::SimProcess> sim_;
};

TEST_F(ServiceIsolation, AClientThatNeverReadsNeitherSlowsAnotherNorStaysPastItsBound) {
  auto hog = OpenClient();
  auto other = OpenClient();
  // The size of one completion, to know how many fill the hog's socket and
  // then the service's bound.
  ASSERT_TRUE(hog->Send(CapsQuery(2)));
  auto first = hog->Next();
  while (first && first->type != mbim::kCommandDone) first = hog->Next();
  ASSERT_TRUE(first);
  const std::size_t each = mbim::Encode(*first)[0].size();
  // Paced so that the module keeps up with it (a module drops what its
  // host does not read in time, which is not the service's doing).
  // False once the service has let the hog go.
  auto flood = [&](std::size_t bytes, std::uint32_t tid) {
    for (std::size_t sent = 0; sent < bytes; sent += each) {
      if (!hog->Send(CapsQuery(tid++))) return false;
      if (tid % 32 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  };
  // More than the socket holds: the rest waits in the service for a read
  // that never comes.
  ASSERT_TRUE(flood(256 * 1024, 100));
  // Behind the flood at the function, then at the pace of its own.
  EXPECT_LT(RoundTrip(*other, 2), std::chrono::seconds(15));
  EXPECT_LT(P99(*other, 200, 3), std::chrono::milliseconds(50));
  // Past the bound the hog is let go, and said so.
  flood(2 * 1024 * 1024, 100000);  // twice the service's bound; the hog may be let go on the way
  EXPECT_LT(RoundTrip(*other, 1000), std::chrono::seconds(15));
  EXPECT_TRUE(hog->ClosedWithin(std::chrono::seconds(10)));
  EXPECT_TRUE(Logged("does not read its socket")) << ServiceLog(root_.path());
  EXPECT_LT(P99(*other, 50, 2000), std::chrono::milliseconds(50));
}

TEST_F(ServiceIsolation, AFunctionThatNeverAnswersItsOpenHoldsUpNoOtherClient) {
  // A second function in the table whose device takes the OPEN and never
  // answers.
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto table = win32::devices::Load();
  win32::devices::DeviceRow row;
  row.instanceId = "PCI\\VEN_1234&DEV_0001\\SILENT";
  row.className = "Net";
  row.properties[mbim::kInterfaceIdProperty] = "{11111111-2222-4333-8444-555555555555}";
  row.interfaces.push_back({mbim::kEndpointInterfaceClass, "\\\\?\\PCI#SILENT", name});
  table.devices.push_back(row);
  ASSERT_TRUE(win32::devices::Save(table));
  auto other = OpenClient();
  ServiceClient silent(ServiceSocket(root_.path()));
  ASSERT_TRUE(silent.SendText("KT590MBN {11111111-2222-4333-8444-555555555555}\n"));
  const auto start = Clock::now();
  EXPECT_LT(P99(*other, 50, 10), std::chrono::milliseconds(50));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));  // all of it while the OPEN waited
  EXPECT_EQ(silent.AnswerLine().rfind("ERROR ", 0), 0u);
  ::close(master);
  ::close(slave);
}

TEST_F(ServiceIsolation, OnlyFunctionsOfTheDeviceTableAreOpenedNeverAPathAClientNames) {
  const std::filesystem::path file = root_.path() / "not-a-device";
  { std::ofstream(file) << "0123456789abcdef"; }
  struct Case {
    std::string name;
    std::string shown;  // how the log line names it
  };
  for (const Case& c : {Case{file.string(), "not-a-device"}, Case{sim_->mbimPath(), sim_->mbimPath()},
                        Case{"{DEADBEEF-0000-4000-8000-000000000000}", "DEADBEEF"}}) {
    ServiceClient client(ServiceSocket(root_.path()));
    EXPECT_EQ(client.Hello(c.name).rfind("ERROR ", 0), 0u) << c.name;
    EXPECT_TRUE(client.ClosedWithin(std::chrono::seconds(2))) << c.name;
    EXPECT_TRUE(Logged(c.shown)) << c.name;
  }
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "0123456789abcdef");
  // The function the table lists answers all the same.
  auto good = OpenClient();
  EXPECT_LT(RoundTrip(*good, 5, std::chrono::seconds(2)), std::chrono::seconds(2));
}

TEST_F(ServiceIsolation, AMalformedCommandIsAnsweredWithAFunctionErrorAtOnce) {
  auto c = OpenClient();
  // A command whose information buffer is said to be longer than what
  // follows it.
  mbim::Bytes bad = mbim::Encode(CapsQuery(77))[0];
  bad[44] = 100;
  ASSERT_TRUE(c->SendBytes(bad));
  auto answer = c->Next(std::chrono::seconds(1));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->type, mbim::kFunctionErrorMsg);
  EXPECT_EQ(answer->transactionId, 77u);
  EXPECT_EQ(answer->errorStatus, mbim::kErrorLengthMismatch);
  EXPECT_LT(RoundTrip(*c, 78, std::chrono::seconds(2)), std::chrono::seconds(2));
}

// A client that takes only small transfers gets an answer the device sent
// in one transfer as fragments of its own size, under its own id.
TEST_F(ServiceIsolation, AnswersComeInTheTransferSizeTheClientOpenedWith) {
  auto c = std::make_unique<ServiceClient>(ServiceSocket(root_.path()), mbim::kMinControlTransfer);
  ASSERT_EQ(c->Hello(kSimFunction), "OK");
  ASSERT_TRUE(c->Send(Message::Open(1, mbim::kMinControlTransfer)));
  auto done = c->Next();
  ASSERT_TRUE(done && done->type == mbim::kOpenDone);
  ASSERT_TRUE(c->Send(CapsQuery(9)));
  auto answer = c->Next(std::chrono::seconds(2));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->type, mbim::kCommandDone);
  EXPECT_EQ(answer->transactionId, 9u);
  EXPECT_GT(answer->info.size() + mbim::kCommandDoneFixedSize, std::size_t{mbim::kMinControlTransfer});
}

// The socket is private whatever the umask of the process that starts the
// service, and a program of another user is turned away even when it can
// reach the socket.
TEST(ServiceSocket, IsPrivateWhateverTheUmaskAndServesOnlyItsUser) {
  testing_support::ScopedHostRoot root;
  const mode_t mask = ::umask(0);
  const int started = RunService(root.path(), {"--detach"});
  ::umask(mask);
  ASSERT_EQ(started, 0);
  struct stat folder {}, socket {};
  ASSERT_EQ(::lstat((root.path() / "mbn").c_str(), &folder), 0);
  ASSERT_EQ(::lstat(ServiceSocket(root.path()).c_str(), &socket), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(socket.st_mode & 07777, 0600u);
  if (::geteuid() == 0) {
    // Opened up by hand, the socket lets a program of another user connect;
    // the service still serves it nothing.
    ::chmod(root.path().c_str(), 0755);
    ::chmod((root.path() / "mbn").c_str(), 0755);
    ::chmod(ServiceSocket(root.path()).c_str(), 0666);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      ServiceClient c(ServiceSocket(root.path()));
      if (c.fd() < 0) ::_exit(3);
      c.SendText(std::string("KT590MBN ") + kSimFunction + "\n");
      ::_exit(c.AnswerLine(std::chrono::seconds(3)).empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(ServiceLog(root.path()).find("turned away"), std::string::npos);
  }
  RunService(root.path(), {"--stop"});
}

}  // namespace
