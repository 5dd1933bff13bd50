// The ES9+ client against rsp-sim over HTTPS with the test chain: the POST
// wrapper's outcomes, the URL rules, the status check, the decoding bounds,
// the event list, handleNotification and cancelSession, and the log that
// never shows a body's values.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lpa_api.h"
#include "core/lpa_error.h"
#include "core/lpa_es9plus.h"
#include "core/lpa_rsp_errors.h"
#include "driver/httpmedia_manager.h"
#include "pki/pki.h"
#include "chain_and_servers.h"
#include "rsp/client/rsp_process.h"
#include "support/scratch_folder.h"

namespace pki = sim::pki;

namespace {

// Collects what OnError receives. The strings are copied into texts during the callback, so tests
// need not rely on the event's pointers later; from all they read just kind and presentMask. A
// null string shows as "-".
struct Events {
  std::vector<LpaExecutionErrorEvent> all;
  std::vector<std::string> texts;
};
Events g_events;

void OnError(int32_t, const LpaExecutionErrorEvent* e) {
  g_events.all.push_back(*e);
  g_events.texts.push_back(std::string(e->subjectCode ? e->subjectCode : "-") + "/" +
                           (e->reasonCode ? e->reasonCode : "-") + "/" + (e->message ? e->message : "-"));
}

// One signing chain and one simulated server process serve the whole suite, while each test
// initializes the library anew in its own folder. Tests order a fault for a server function, make
// the client call, and compare the return value, the error code and the events that OnError stored
// in g_events.
class Es9PlusClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartChainAndServers("es9", dir_, rsp_); }
  static void TearDownTestSuite() { StopChainAndServers(dir_, rsp_); }
  void SetUp() override {
    ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
    // The servers' certificates come from the test chain, so the client must be given that chain's
    // CI certificate before any HTTPS call.
    const std::string ca = pki::CertFile(*dir_, pki::kCi).string();
    ASSERT_TRUE(lpaSetConfigParameter("certPath", LPA_PARAMETER_TYPE_STRING, ca.c_str()));
    lpaSetConfigParameter("logLevel", LPA_PARAMETER_TYPE_STRING, "VER");
    lpaGetErrorCode();
    g_events = {};
    callbacks_.appEventExecutionErrorCallback = OnError;
  }
  void TearDown() override {
    // The server outlives the test, so a fault left switched on would reach the next one.
    for (const char* f : {"initiateAuthentication", "authenticateClient", "handleNotification", "cancelSession",
                          "getBoundProfilePackage"})
      rsp_->Order(std::string("fail ") + f + " off");
    rsp_->Order("tls good");
    rsp_->Order("event clear");
    lpaUninitialize();
  }
  std::string Target(const char* function) { return rsp_->smdpAddress() + "/gsma/rsp2/es9plus/" + function; }
  std::string LogText() {
    std::ifstream in(scratch.path() / "lpa.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Static because the suite's setup runs before any fixture object exists; the helpers fill and
  // clear these pointers through references.
  static std::filesystem::path* dir_;
  static sim::rsp::RspProcess* rsp_;
  testing_support::ScratchFolder scratch;
  LpaCallbacks callbacks_{};
};
std::filesystem::path* Es9PlusClient::dir_ = nullptr;
sim::rsp::RspProcess* Es9PlusClient::rsp_ = nullptr;

TEST_F(Es9PlusClient, ThePostWrapperClassifiesEachOutcome) {
  // A body and an error do not exclude each other: 204 gives neither, 202 gives both. 404 and 500
  // have codes of their own; 302, 202 and a 200 without data share the general communication code.
  struct Case {
    const char* fault;
    bool body;        // a response text comes back
    int32_t code;     // the error recorded
    const char* message;  // of the kind-2 event; nullptr: none
  } cases[] = {
      {"off", true, LPA_NO_ERROR, nullptr},
      {"http 204", false, LPA_NO_ERROR, nullptr},
      {"http 404", false, LPA_ERROR_SERVER_RETURN_404_STATUS_CODE, "http error: Server returned code 404"},
      {"http 500", false, LPA_ERROR_SERVER_RETURN_500_STATUS_CODE, "http error: Server returned code 500"},
      {"http 302", false, LPA_ERROR_SERVER_COMMUNICATION_ISSUE, "http error: Server returned code 302"},
      {"http 202", true, LPA_ERROR_SERVER_COMMUNICATION_ISSUE, "http error: Server returned code 202"},
      {"nobody", false, LPA_ERROR_SERVER_COMMUNICATION_ISSUE, "http error: Server returned code 200 without data"},
      {"close", false, LPA_ERROR_SERVER_COMMUNICATION_ISSUE, "http error: Server returned code 200 without data"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(rsp_->Order(std::string("fail initiateAuthentication ") + c.fault), "ok");
    g_events = {};
    uint8_t responded = 9;
    int32_t status = 0;
    const char* body = lpaManagerES9Plus_ExecutePost(Target("initiateAuthentication").c_str(), "{}", &responded,
                                                     &status, &callbacks_);
    // The pointer is compared before the cleanup call and not used after it.
    EXPECT_EQ(body != nullptr, c.body) << c.fault;
    httpMediaHttpExectueCleanup();
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.fault;
    if (c.message) {
      ASSERT_EQ(g_events.all.size(), 1u) << c.fault;
      EXPECT_EQ(g_events.all[0].kind, 2);
      // Bit 4 marks the message; bits 1 and 2 stand for the subject and reason codes, as
      // StatusCheckAsATable shows. With 4 alone the text therefore starts with "-/-/".
      EXPECT_EQ(g_events.all[0].presentMask, 4);
      EXPECT_EQ(g_events.texts[0], std::string("-/-/") + c.message);
    } else {
      EXPECT_TRUE(g_events.all.empty()) << c.fault;
    }
  }
}

TEST_F(Es9PlusClient, UrlRulesAndAddressesThatAreNoHostNames) {
  uint8_t responded = 0;
  int32_t status = 0;
  // The host part is lower-cased ("127.0.0.1" has no capitals; the path's
  // capitals must stay, or the server answers 404).
  EXPECT_NE(lpaManagerES9Plus_ExecutePost(Target("initiateAuthentication").c_str(), "{}", &responded, &status, nullptr),
            nullptr);
  httpMediaHttpExectueCleanup();
  EXPECT_EQ(status, 200);
  EXPECT_EQ(lpaManagerES9Plus_ExecutePost("LOCALHOST", "{}", &responded, &status, nullptr), nullptr);  // no "/"
  lpaGetErrorCode();
  // Empties the server's log after the one good request, so that the check at the end covers just
  // the addresses that follow.
  rsp_->Order("log clear");

  // initiateAuthentication's own address bounds: 205 reaches the wrapper's
  // URL, 213 passes its check but not the URL's, 214 is refused at once.
  struct Case {
    std::size_t length;
    int32_t code;
  } cases[] = {{214, LPA_ERROR_INVALID_SERVER_ADDRESS}, {213, LPA_ERROR_SERVER_COMMUNICATION_ISSUE},
               {205, LPA_ERROR_SERVER_COMMUNICATION_ISSUE}};
  LpaServerData data{};
  for (const auto& c : cases) {
    // ".invalid:1" is ten characters, so the letters make up the rest: 204 of them for 214. The
    // .invalid domain is reserved and does not resolve, so even an accepted address reaches no
    // server.
    const std::string address = std::string(c.length - 10, 'a') + ".invalid:1";
    EXPECT_FALSE(lpaManagerES9Plus_InitiateAuthentication(&data, nullptr, "AA==", "AA==", address.c_str()));
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.length;
  }
  // Each address carries one character that has no place in a host name: a path, user, query or
  // fragment mark, a blank, or a control character.
  for (const char* address : {"evil.example/x", "user@127.0.0.1", "a b", "host?q", "host#f", "ho\x01st"}) {
    EXPECT_FALSE(lpaManagerES9Plus_InitiateAuthentication(&data, nullptr, "AA==", "AA==", address)) << address;
    EXPECT_EQ(lpaGetErrorCode(), LPA_ERROR_INVALID_SERVER_ADDRESS) << address;
  }
  _freeServerData(&data);
  // A bare "ok" is the answer of an empty log.
  EXPECT_EQ(rsp_->Order("log"), "ok");  // none of these reached the server
}

TEST_F(Es9PlusClient, StatusCheckAsATable) {
  // The status is compared without regard to case, and a warning does not count as success. A
  // reply without a header passes if it has eventEntries. In these rows an event is raised just
  // where statusCodeData carries a code: mask 1 for subjectCode, 2 for reasonCode, 3 for both.
  struct Case {
    const char* json;
    bool ok;
    int mask;  // of the kind-1 event; 0: none
  } cases[] = {
      {R"({"header":{"functionExecutionStatus":{"status":"executed-SUCCESS"}}})", true, 0},
      {R"({"header":{"functionExecutionStatus":{"status":"Executed-WithWarning"}}})", false, 0},
      {R"({"eventEntries":[]})", true, 0},
      {R"({"other":1})", false, 0},
      {R"({"header":{}})", false, 0},
      {R"({"header":{"functionExecutionStatus":{"status":7}}})", false, 0},
      {R"({"header":{"functionExecutionStatus":{"status":"Failed","statusCodeData":{"subjectCode":"8.1"}}}})", false, 1},
      {R"({"header":{"functionExecutionStatus":{"status":"Failed","statusCodeData":{"reasonCode":"3.8"}}}})", false, 2},
      {R"({"header":{"functionExecutionStatus":{"status":"Failed","statusCodeData":{"subjectCode":"8.2.6","reasonCode":"3.8"}}}})", false, 3},
  };
  for (const auto& c : cases) {
    g_events = {};
    cJSON* json = cJSON_Parse(c.json);
    EXPECT_EQ(_checkJSONresponseStatusSuccessful(json, &callbacks_), c.ok) << c.json;
    // The tree can go before the events are checked, since kind and presentMask were copied by
    // OnError.
    cJSON_Delete(json);
    if (c.mask) {
      ASSERT_EQ(g_events.all.size(), 1u) << c.json;
      EXPECT_EQ(g_events.all[0].kind, 1);
      EXPECT_EQ(g_events.all[0].presentMask, c.mask);
    } else {
      EXPECT_TRUE(g_events.all.empty()) << c.json;
    }
  }
}

TEST_F(Es9PlusClient, NotificationAndCancelOutcomes) {
  // The first error of a call wins: the wrapper's own code where it records one.
  struct Case {
    const char* fault;
    int32_t code;
  } cases[] = {{"off", LPA_NO_ERROR},
               {"exec 8.1 6.1", LPA_ERROR_FAILED_SEND_NOTIFICATION_OR_NOT_GET_STATUS_CODE},
               {"nobody", LPA_ERROR_SERVER_COMMUNICATION_ISSUE},
               {"http 202", LPA_ERROR_SERVER_COMMUNICATION_ISSUE},
               {"http 500", LPA_ERROR_SERVER_RETURN_500_STATUS_CODE}};
  for (const auto& c : cases) {
    const bool ok = c.code == LPA_NO_ERROR;
    rsp_->Order(std::string("fail handleNotification ") + c.fault);
    const std::string address = rsp_->smdpAddress();
    EXPECT_EQ(handleNotification(address.c_str(), static_cast<uint32_t>(address.size()), "vzcA", &callbacks_), ok)
        << c.fault;
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.fault;
  }
  // cancelSession: only a 200 whose header says success counts.
  const uint8_t response[] = {0xBF, 0x41, 0x03, 0x81, 0x01, 0x05};
  // Every row returns false, even 204, which handleNotification's wrapper treats as no error: here
  // no code is recorded either, so the caller must look at the return value. A body that is no
  // usable reply gives INVALID_SERVER_RESPONSE.
  const struct {
    const char* fault;
    int32_t code;
  } cancels[] = {{"exec 8.1 6.1", LPA_ERROR_FAILED_CANCEL_SESSION}, {"garbage", LPA_ERROR_INVALID_SERVER_RESPONSE},
                 {"http 204", LPA_NO_ERROR}, {"http 404", LPA_ERROR_SERVER_RETURN_404_STATUS_CODE}};
  for (const auto& c : cancels) {
    rsp_->Order(std::string("fail cancelSession ") + c.fault);
    EXPECT_FALSE(_lpaManagerES9SendCancelSession("0123456789ABCDEF0123456789ABCDEF", response, sizeof response,
                                                 rsp_->smdpAddress().c_str(), &callbacks_))
        << c.fault;
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.fault;
  }
}

TEST_F(Es9PlusClient, BodiesAreLoggedByMemberNameAndLength) {
  lpaEs9LogBody(">>  HTTP request",
                R"({"transactionId":"0123ABCD","authenticateServerResponse":"U0VDUkVUU0VDUkVU","matchingId":"TOKEN-XYZ",)"
                R"("header":{"functionExecutionStatus":{"status":"Failed","statusCodeData":{"subjectCode":"8.2.6","reasonCode":"3.8"}}}})");
  // The log is read while the library is still initialized, so its lines must have been written
  // out by then. The transaction ID and status codes appear in full; authenticateServerResponse
  // shows as its name and its length of 16 characters.
  const std::string log = LogText();
  EXPECT_NE(log.find("transactionId=0123ABCD"), std::string::npos) << log;
  EXPECT_NE(log.find("authenticateServerResponse(16)"), std::string::npos) << log;
  EXPECT_NE(log.find("status=Failed subjectCode=8.2.6 reasonCode=3.8"), std::string::npos) << log;
  // Searching for the first eight of the sixteen characters also catches a value that was logged
  // cut short.
  EXPECT_EQ(log.find("U0VDUkVU"), std::string::npos);
  EXPECT_EQ(log.find("TOKEN-XYZ"), std::string::npos);
}

}  // namespace
