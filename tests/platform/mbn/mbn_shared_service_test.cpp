// Two processes on one module through the host's Mobile Broadband service:
// this test's process (the workbench's MBIM AT worker) and a peer process
// (commands through the AT tunnel). Each gets its own answers while both
// send, an indication reaches both, a peer killed in the middle of a command
// harms nobody, and the device leaving and coming back reaches both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mbn/mbn_log.h"
#include "mbn_fixture.h"
#include "service_client.h"
#include "win32/host.h"
#include "win32/systime.h"

extern char** environ;

namespace {

using namespace mbn_test;
using Clock = std::chrono::steady_clock;

// The peer program, fed orders on its stdin, answering on its stdout.
class Peer {
 public:
  Peer() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = MBN_PEER_PATH;
    char* argv[] = {program.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
  }
  ~Peer() {
    if (toPeer_ >= 0) ::close(toPeer_);
    if (fromPeer_ >= 0) ::close(fromPeer_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The next line within the bound ("" when none came).
  std::string Line(std::chrono::milliseconds bound = std::chrono::seconds(8)) {
    const auto end = Clock::now() + bound;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{fromPeer_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return "";
      char buf[1024];
      const ssize_t n = ::read(fromPeer_, buf, sizeof buf);
      if (n <= 0) return "";
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  std::string Ask(const std::string& order) {
    const std::string line = order + "\n";
    if (::write(toPeer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return Line();
  }

 private:
  pid_t pid_ = -1;
  int toPeer_ = -1, fromPeer_ = -1;
  std::string buffer_;
};

class SharedService : public MbnFixture {
 protected:
  // One command through this process's tunnel session.
  std::string Tunnel(IMbnDeviceService* tunnel, const std::string& text) {
    const Event e = Set(tunnel, 1, TunnelPayload(text + "\r"));
    return e.status == S_OK ? Text(e.data) : "fail";
  }
  ComPtr<IMbnDeviceService> OpenTunnel() {
    ComPtr<IMbnDeviceService> tunnel = Service(kAtTunnel);
    if (tunnel) {
      EXPECT_EQ(OpenSession(tunnel.get()), S_OK);
    }
    return tunnel;
  }
  bool ServiceRuns() { return std::filesystem::exists(win32::host::Root() / "mbn" / "service.sock"); }
};

TEST_F(SharedService, BothProcessesGetTheirOwnAnswersWhileBothSend) {
  Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
  ComPtr<IMbnDeviceService> tunnel = OpenTunnel();
  ASSERT_TRUE(tunnel);
  ASSERT_TRUE(ServiceRuns());
  Peer peer;
  ASSERT_EQ(peer.Line(), "ready");
  std::atomic<int> peerRight{0};
  std::thread other([&] {
    for (int i = 0; i < 30; ++i)
      if (peer.Ask("ask AT+CGMM?").find("+CGMM: \"KT590\"") != std::string::npos) ++peerRight;
  });
  int right = 0;
  for (int i = 0; i < 30; ++i)
    if (Tunnel(tunnel.get(), "AT+CGMI?").find("+CGMI: \"Quvenda\"") != std::string::npos) ++right;
  other.join();
  EXPECT_EQ(right, 30);
  EXPECT_EQ(peerRight.load(), 30);
}

TEST_F(SharedService, AnIndicationReachesBothProcesses) {
  Advise(interfaces_.get(), {&IID_IMbnSignalEvents});
  ComPtr<IMbnInterface> itf;
  ASSERT_EQ(interfaces_->GetInterface(kInterfaceId, itf.Put()), S_OK);
  MBN_READY_STATE ready{};
  ASSERT_EQ(itf->GetReadyState(&ready), S_OK);
  Peer peer;
  ASSERT_EQ(peer.Line(), "ready");
  ASSERT_EQ(sim_->Order("mbim signal 9"), "ok");
  EXPECT_EQ(sink_.WaitFor("SignalStateChange").name, "SignalStateChange");
  EXPECT_EQ(peer.Ask("signal 9"), "signal 9");
}

TEST_F(SharedService, APeerKilledInTheMiddleOfACommandHarmsNobody) {
  Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
  ComPtr<IMbnDeviceService> tunnel = OpenTunnel();
  ASSERT_TRUE(tunnel);
  {
    Peer peer;
    ASSERT_EQ(peer.Line(), "ready");
    ASSERT_EQ(sim_->Order("mbim delay attunnel 500"), "ok");
    EXPECT_EQ(peer.Ask("hang AT+CGMR?"), "sent");
    peer.Kill();  // its completion comes after it is gone
  }
  ASSERT_EQ(sim_->Order("mbim delay attunnel 0"), "ok");
  Sleep(600);
  EXPECT_NE(Tunnel(tunnel.get(), "AT+CGMI?").find("+CGMI:"), std::string::npos);
  EXPECT_TRUE(ServiceRuns());
  Peer next;
  ASSERT_EQ(next.Line(), "ready");
  EXPECT_NE(next.Ask("ask AT+CGMM?").find("+CGMM:"), std::string::npos);
}

TEST_F(SharedService, TheDeviceLeavingAndComingBackReachesBoth) {
  Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
  Advise(interfaces_.get(), {&IID_IMbnInterfaceManagerEvents});
  ComPtr<IMbnDeviceService> tunnel = OpenTunnel();
  ASSERT_TRUE(tunnel);
  Peer peer;
  ASSERT_EQ(peer.Line(), "ready");
  ASSERT_EQ(sim_->Order("mbim close"), "ok");
  EXPECT_EQ(sink_.WaitFor("InterfaceRemoval").name, "InterfaceRemoval");
  EXPECT_EQ(peer.Ask("ask AT+CGMM?").rfind("fail", 0), 0u);
  ASSERT_EQ(sim_->Order("mbim open"), "ok");
  EXPECT_EQ(sink_.WaitFor("InterfaceArrival").name, "InterfaceArrival");
  // Both use the device again: sessions are opened anew.
  tunnel = OpenTunnel();
  ASSERT_TRUE(tunnel);
  EXPECT_NE(Tunnel(tunnel.get(), "AT+CGMI?").find("+CGMI:"), std::string::npos);
  std::string reply;
  for (int i = 0; i < 20 && reply.find("+CGMM:") == std::string::npos; ++i) {
    reply = peer.Ask("ask AT+CGMM?");
    if (reply.find("+CGMM:") == std::string::npos) Sleep(100);
  }
  EXPECT_NE(reply.find("+CGMM:"), std::string::npos) << reply;
}

// A program that starts the service lends it nothing: a pipe the program
// holds (as a shell's $(...) does) ends with the program, and the service
// runs on in a session of its own with its standard streams on /dev/null.
TEST_F(SharedService, TheServiceAProgramStartsHoldsNoneOfItsDescriptors) {
  int held[2];
  ASSERT_EQ(::pipe(held), 0);  // inherited by what this process starts
  ASSERT_FALSE(ServiceRuns());
  Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
  ComPtr<IMbnDeviceService> tunnel = OpenTunnel();
  ASSERT_TRUE(tunnel);
  ASSERT_TRUE(ServiceRuns());
  ::close(held[1]);
  pollfd p{held[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  char b = 0;
  EXPECT_EQ(::read(held[0], &b, 1), 0);  // no one else holds its write end
  ::close(held[0]);
  ServiceClient probe(ServiceSocket(root_.path()));
  ucred peer{};
  socklen_t size = sizeof peer;
  ASSERT_EQ(::getsockopt(probe.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size), 0);
  EXPECT_NE(::getsid(peer.pid), ::getsid(0));
  EXPECT_EQ(::getsid(peer.pid), peer.pid);
  for (int fd : {0, 1}) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(peer.pid) + "/fd/" + std::to_string(fd), ec);
    EXPECT_EQ(target, "/dev/null") << fd;
  }
  EXPECT_NE(Tunnel(tunnel.get(), "AT+CGMI?").find("+CGMI:"), std::string::npos);
}

// The service is part of the host: without its program in System32 the
// layer fails with a clear reason, and no process opens the device itself.
TEST_F(SharedService, WithoutTheServiceProgramTheLayerFailsClearly) {
  std::filesystem::remove(ServiceProgram(root_.path()));
  std::mutex lock;
  std::string log;
  mbn::SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    log += line + "\n";
  });
  Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
  ComPtr<IMbnDeviceService> tunnel = Service(kAtTunnel);
  HRESULT opened = E_FAIL;
  if (tunnel) opened = OpenSession(tunnel.get());
  mbn::SetLogSink(nullptr);
  EXPECT_TRUE(FAILED(opened));
  EXPECT_FALSE(ServiceRuns());
  EXPECT_NE(log.find("Mobile Broadband service is not installed"), std::string::npos) << log;
}

// Services started together for one host root: one keeps it, the others
// step back, and the socket stays answered.
TEST(SharedServiceStart, ServicesStartedTogetherLeaveOneThatKeepsTheHost) {
  testing_support::ScopedHostRoot root;
  const std::string programPath = (root.path() / "C" / "Windows" / "System32" / "kt590-mbnsvc").string();
  const char* program = programPath.c_str();
  std::vector<pid_t> starters;
  for (int i = 0; i < 4; ++i) {
    std::vector<std::string> args = {program, "--host-root", root.path().string(), "--detach"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ), 0);
    starters.push_back(pid);
  }
  for (pid_t pid : starters) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::filesystem::path socketPath = root.path() / "mbn" / "service.sock";
  auto answers = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  };
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(answers()) << "round " << i;
    Sleep(100);
  }
  // The host's tools stop it: it goes with its socket file.
  std::vector<std::string> args = {program, "--host-root", root.path().string(), "--stop"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ), 0);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(answers());
}

}  // namespace
