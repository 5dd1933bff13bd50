// The HTTPS transport against rsp-sim and a small local server, both with
// the test chain's TLS certificates.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "httpmedia_curl_transport.h"
#include "pki/pki.h"
#include "chain_and_servers.h"
#include "rsp/client/rsp_process.h"

namespace pki = sim::pki;

namespace {

// Blocks handed out by CountedAlloc less those returned through CountedFree. SetUp zeroes it and
// TearDown expects zero again, so a body lost by the transport or by the test fails the test that
// lost it.
int g_liveBlocks = 0;
void* CountedAlloc(size_t n) {
  ++g_liveBlocks;
  return std::malloc(n);
}
// Counts down for a null pointer too, although free ignores one, so Release tests the body before
// it calls this.
void CountedFree(void* p) {
  --g_liveBlocks;
  std::free(p);
}

const char* kInitiate = "/gsma/rsp2/es9plus/initiateAuthentication";

// The certificate folder and the rsp-sim process are shared by the whole suite, while the
// transport handle and the result belong to one test. Orders given to the server therefore outlast
// a test and have to be undone in TearDown.
class HttpsTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartChainAndServers("transport", dir_, rsp_); }
  static void TearDownTestSuite() { StopChainAndServers(dir_, rsp_); }
  void SetUp() override {
    g_liveBlocks = 0;
    handle_ = httpsTransportNewHandle();
    ASSERT_NE(handle_, nullptr);
  }
  // The order matters: the last body is released, then the handle goes, and the block count is
  // checked at the end, so a block still held by the handle at its deletion is counted as well.
  void TearDown() override {
    Release();
    httpsTransportDeleteHandle(handle_);
    for (const char* order : {"fail initiateAuthentication off", "tls good", "log clear"}) rsp_->Order(order);
    EXPECT_EQ(g_liveBlocks, 0);
  }
  // Clearing the pointer makes a second call harmless; Post calls this before a request and
  // TearDown calls it once more.
  void Release() {
    if (result_.body) CountedFree(result_.body);
    result_.body = nullptr;
  }

  // result_ describes the latest request alone. The earlier body is freed first, so a test must
  // finish with result_.body before it posts again.
  bool Post(const std::string& url, const std::string& body = "{}", int timeoutS = 0, bool ca = true) {
    Release();
    // The request holds bare character pointers, so the path needs a named string that lives until
    // the post returns.
    const std::string caFile = pki::CertFile(*dir_, pki::kCi).string();
    HttpsTransportRequest r{ca ? caFile.c_str() : "", url.c_str(), body.c_str(), 5, timeoutS, CountedAlloc,
                            CountedFree};
    // True means that an HTTP answer arrived, whatever its status: a 404 or a 500 is true as well,
    // and the caller reads result_.status.
    return httpsTransportPost(handle_, &r, &result_) != 0;
  }
  std::string Smdp(const char* path = kInitiate) { return "https://" + rsp_->smdpAddress() + path; }
  std::string Log() { return rsp_->Order("log"); }

  static std::filesystem::path* dir_;
  static sim::rsp::RspProcess* rsp_;
  void* handle_ = nullptr;
  HttpsTransportResult result_{};
};
std::filesystem::path* HttpsTransport::dir_ = nullptr;
sim::rsp::RspProcess* HttpsTransport::rsp_ = nullptr;

TEST_F(HttpsTransport, StatusesComeBackAsTheyAreAndRedirectsAreNotFollowed) {
  struct Case {
    const char* fault;  // nullptr: no fault
    int status;
    // Whether a body pointer is expected. It is separate from the status: "nobody" answers 200
    // like the first row, yet must leave the pointer null.
    bool body;
  } cases[] = {{nullptr, 200, true}, {"http 204", 204, false}, {"http 404", 404, true},
               {"http 500", 500, true}, {"http 302", 302, true}, {"nobody", 200, false}};
  for (const auto& c : cases) {
    rsp_->Order(std::string("fail initiateAuthentication ") + (c.fault ? c.fault : "off"));
    // Cleared after the fault order and before the post, so the count below covers this round's
    // request alone.
    rsp_->Order("log clear");
    ASSERT_TRUE(Post(Smdp(), "{\"euiccChallenge\":\"AA==\"}")) << (c.fault ? c.fault : "none") << result_.error;
    EXPECT_EQ(result_.status, c.status);
    EXPECT_EQ(result_.body != nullptr, c.body) << (c.fault ? c.fault : "none");
    // Equal lengths show that the body is zero-terminated right after its size bytes, so it can be
    // used as a C string.
    if (result_.body) {
      EXPECT_EQ(std::strlen(result_.body), result_.size);
    }
    // One request reached the server: the headers it requires were there
    // (it answers 400 without them), and a redirect was not followed.
    const std::string log = Log();
    EXPECT_EQ(log.find("answer=400"), std::string::npos) << log;
    // A logged request is counted by its tab character; a followed redirect that came back to this
    // server would add a second.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 1) << log;
  }
}

TEST_F(HttpsTransport, ServerCertificatesAreChecked) {
  struct Case {
    const char* tls;
    bool withCa;
    // The last two rows use the same good certificate and differ in the CA alone, so the refusal
    // in the third comes from the missing CA.
    bool ok;
  } cases[] = {{"untrusted", true, false}, {"wronghost", true, false}, {"good", false, false}, {"good", true, true}};
  for (const auto& c : cases) {
    rsp_->Order(std::string("tls ") + c.tls);
    rsp_->Order("log clear");
    EXPECT_EQ(Post(Smdp(), "{}", 0, c.withCa), c.ok) << c.tls << " " << result_.error;
    if (!c.ok) {
      EXPECT_NE(result_.error[0], '\0');
      EXPECT_EQ(result_.body, nullptr);
      EXPECT_EQ(Log(), "ok") << c.tls;  // no request reached the server
    }
  }
}

TEST_F(HttpsTransport, TimeOutsAndDroppedConnectionsFail) {
  rsp_->Order("fail initiateAuthentication delay 5000");
  // The server holds its answer for 5000 ms and the request allows 2 s, so a return between 1.9 s
  // and 3.5 s has to come from the time limit. The margins allow for timer rounding and a busy
  // machine.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Post(Smdp(), "{}", 2));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(3500));
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_NE(std::string(result_.error).find("timed out"), std::string::npos) << result_.error;

  rsp_->Order("fail initiateAuthentication close");
  EXPECT_FALSE(Post(Smdp()));
  EXPECT_EQ(result_.body, nullptr);

  // Plain HTTP is not spoken at all.
  EXPECT_FALSE(Post("http://" + rsp_->smdpAddress() + kInitiate));
}

// A local server whose body size the test chooses.
TEST_F(HttpsTransport, BodiesAreBoundedAtOneMebibyte) {
  const auto key = pki::LoadKey(pki::KeyFile(*dir_, pki::kSmdpTls));
  const auto cert = pki::LoadCert(pki::CertFile(*dir_, pki::kSmdpTls));
  httplib::SSLServer server(cert.get(), key.get());
  // Starts with a text that an absent header cannot give: get_header_value returns an empty string
  // then, so an empty value after the first post also shows that the handler ran.
  std::string seenExpect = "unset";
  server.Post("/big", [&](const httplib::Request& req, httplib::Response& res) {
    seenExpect = req.get_header_value("Expect");
    res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "application/json");
  });
  // Binding here, before the thread starts, makes the port known for the URLs below.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  // No body, exactly 1048576 bytes and 1048577 bytes: the limit itself still passes and one byte
  // more fails the post.
  for (std::size_t n : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    // The request body has 1048676 bytes, 100 over the limit for replies, so the passing rounds
    // also show that the limit does not apply to what is sent.
    const bool ok = Post("https://127.0.0.1:" + std::to_string(port) + "/big?n=" + std::to_string(n),
                         std::string((1u << 20) + 100, ' '));
    EXPECT_EQ(ok, n <= (1u << 20)) << n;
    if (ok) {
      EXPECT_EQ(result_.size, n);
    }
    EXPECT_EQ(seenExpect, "") << "a large body is sent without waiting for 100 Continue";
  }
  // stop makes listen_after_bind return so that join can finish. A std::thread destroyed while
  // joinable ends the process, which is why the loop uses EXPECT and not ASSERT: a failed check
  // must still get here.
  server.stop();
  t.join();
}

}  // namespace
