// URL downloads against an HTTP server inside the test, reached through the
// host's route fact: a whole body lands under the target's name; a 404, a
// stalled transfer past its bound, an offline host or an unknown protocol
// leave no file (and no partial one beside it); a link at the target is
// replaced, not written through.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/host_root.h"
#include "win32/host_network.h"
#include "win32/urlmon.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// This name does not have to resolve: SetUp routes it to the local server.
constexpr const char* kHost = "www.connectivity.test";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own host root, server and listening thread. SetUp binds the port before it
// starts the thread, because the route needs the number the system picked.
class UrlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/connecttest.txt", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("Connect Test Success", "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/connecttest.txt"); });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        sink.write("part", 4);
        // Sends four bytes, then holds the transfer open for up to 200 * 100 ms = 20 s, longer
        // than the client is expected to wait. It checks stop_ at every step so that TearDown need
        // not sit through the rest.
        for (int i = 0; i < 200 && !stop_.load(); ++i) std::this_thread::sleep_for(100ms);
        return false;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    ASSERT_TRUE(win32::host::SetRoute(kHost, "127.0.0.1:" + std::to_string(port_)));
    fs::create_directories(root_.path() / "C" / "Work");
  }
  void TearDown() override {
    // Set before the server stops and the thread is joined, as a stalled handler would otherwise
    // hold up the join.
    stop_.store(true);
    server_.stop();
    thread_.join();
  }
  HRESULT Download(const std::string& path) {
    // Widens the bytes one by one, which is enough for the ASCII host and paths used here.
    const std::wstring url = L"http://" + std::wstring(kHost, kHost + std::strlen(kHost)) +
                             std::wstring(path.begin(), path.end());
    return URLDownloadToFileW(nullptr, url.c_str(), L"C:\\Work\\ping.txt", 0, nullptr);
  }
  fs::path Target() const { return root_.path() / "C" / "Work" / "ping.txt"; }
  // Counts every entry whatever its name, so a partial file beside the target shows up too.
  std::size_t FilesInWork() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_.path() / "C" / "Work")) ++n;
    return n;
  }

  testing_support::ScopedHostRoot root_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST_F(UrlDownloadTest, AWholeBodyLandsUnderTheTargetsName) {
  ASSERT_EQ(Download("/connecttest.txt"), S_OK);
  EXPECT_EQ(Read(Target()), "Connect Test Success");
  ASSERT_EQ(Download("/moved"), S_OK) << "redirects are followed";
  EXPECT_EQ(Read(Target()), "Connect Test Success");
  // The second download replaced the first file, so the folder still holds a single entry.
  EXPECT_EQ(FilesInWork(), 1u);
}

TEST_F(UrlDownloadTest, FailuresLeaveNoFile) {
  struct Case {
    const char* name;
    std::function<HRESULT()> run;
    HRESULT expected;
  };
  // The cases share one folder and run in order; each must leave it empty, which is also the next
  // one's starting point.
  const Case cases[] = {
      {"not found", [&] { return Download("/nothing-here"); }, INET_E_OBJECT_NOT_FOUND},
      {"unknown protocol",
       [] { return URLDownloadToFileW(nullptr, L"ftp://a/b", L"C:\\Work\\ping.txt", 0, nullptr); },
       INET_E_UNKNOWN_PROTOCOL},
      {"offline",
       [&] {
         win32::host::SetHostOffline(true);
         // The result is kept while the host is offline, so that the setting can be put back
         // before returning.
         const HRESULT hr = Download("/connecttest.txt");
         win32::host::SetHostOffline(false);
         return hr;
       },
       INET_E_CANNOT_CONNECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_EQ(FilesInWork(), 0u) << "no partial file either";
  }
}

TEST_F(UrlDownloadTest, AStalledTransferEndsAtItsBoundAsAFailure) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Download("/stall"), INET_E_CONNECTION_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 14s);
  // Staying under 19 s shows that the client gave up by itself, since the server would hold on for
  // about 20 s.
  EXPECT_LT(took, 19s);
  EXPECT_EQ(FilesInWork(), 0u);
}

TEST_F(UrlDownloadTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  // Lies outside the target's folder. Writing through the link would overwrite its text, so "keep"
  // must survive while the link itself gives way to a regular file.
  const fs::path outside = root_.path() / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, Target());
  ASSERT_EQ(Download("/connecttest.txt"), S_OK);
  EXPECT_EQ(Read(outside), "keep");
  EXPECT_FALSE(fs::is_symlink(Target()));
  EXPECT_EQ(Read(Target()), "Connect Test Success");
}

}  // namespace
