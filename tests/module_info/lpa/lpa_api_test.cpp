// The exports' frame, initialisation and the error model, and the parameter
// table, against the simulated eUICC as the scripted card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/lpa_api.h"
#include "scripted_card.h"
#include "support/scratch_folder.h"

namespace {

using lpa_test::Card;
using namespace std::chrono_literals;

// The scripted card is shared between tests, so it is reset on both sides of each one, and every
// test starts with an initialised library and no pending error.
class LpaApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Card().Reset();
    ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
    // Reading the code also clears it, so whatever initialisation left behind cannot show up in a
    // test's first check.
    lpaGetErrorCode();
  }
  void TearDown() override {
    lpaUninitialize();
    Card().Reset();
  }
  testing_support::ScratchFolder scratch;
};

TEST_F(LpaApiTest, InitialisationAndItsLimits) {
  // A second initialisation returns false but leaves the code at 0, so the return value is the
  // only sign of it.
  EXPECT_FALSE(lpaInitialize(scratch.path().c_str()));  // initialised already
  EXPECT_EQ(lpaGetErrorCode(), 0);
  ASSERT_TRUE(lpaUninitialize());
  EXPECT_FALSE(lpaUninitialize());

  // The slash and 254 letters make 255 characters, too long for the second folder. The first
  // folder is tried below with null and with 260 characters, and both give 0x2001 instead.
  const std::string folder255 = "/" + std::string(254, 'f');
  EXPECT_FALSE(lpaInitializeWithInputOutputFolder(scratch.path().c_str(), folder255.c_str()));
  EXPECT_EQ(lpaGetErrorCode(), 0x2002);
  EXPECT_FALSE(lpaInitializeWithInputOutputFolder(nullptr, scratch.path().c_str()));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  EXPECT_FALSE(lpaInitialize(("/" + std::string(259, 'g')).c_str()));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);

  std::uint32_t count = 7;
  EXPECT_FALSE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(lpaGetErrorCode(), 0x2006);
  // The second read gives 0 because the first one consumed the error.
  EXPECT_EQ(lpaGetErrorCode(), 0);
  EXPECT_FALSE(lpaIsInitialized());
  // The refused attempts above leave nothing half initialised that would block a good one.
  ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
  EXPECT_TRUE(lpaIsInitialized());
}

TEST_F(LpaApiTest, ErrorNamesExtendedExportsAndTheFirstError) {
  EXPECT_STREQ(lpaGetErrorCodeDescription(0x1234), "Unknown LPA API Error Code");
  EXPECT_STREQ(lpaGetErrorCodeDescription(0), "LPA_NO_ERROR");
  EXPECT_STREQ(lpaGetErrorCodeDescription(0x801E), "SE_MEDIA_E_CHAINING_GET_RESPONSE");
  int rows = 0;
  // The table ends with a row whose name is null; that row is not among the 131.
  for (const LpaErrorRow* r = lpaExGetListErrorCodeDescription(); r->name; ++r) ++rows;
  EXPECT_EQ(rows, 131);
  for (bool (*ex)() : {lpaExCardReset, lpaExCheckMemoryAllocated, lpaExClearProfileNotification, lpaExGetExtraVersion,
                       lpaExGetFullParametersList, lpaExGetMemoryStatus, lpaExGetProfileNotificationList,
                       lpaExWriteMemoryStatusDumpToLog}) {
    EXPECT_FALSE(ex());
    // Since this read clears the code, each export in the loop has to set 0x201F by itself.
    EXPECT_EQ(lpaGetErrorCode(), 0x201F);
  }
  const std::int32_t* api = lpaGetApiVersion();
  // The two numbers are folded into one for the comparison, so 1 and 7 give 17.
  EXPECT_EQ(api[0] * 10 + api[1], 17);
  std::int32_t version[4] = {};
  EXPECT_TRUE(lpaGetVersion(version));
  EXPECT_EQ(version[2], 1);
  EXPECT_FALSE(lpaGetVersion(nullptr));
  // Two errors in one call: the card refuses the delete (0x2104), then the
  // channel's close (0x200A); the caller gets the first.
  Card().euicc.ForceStatus({0xBF, 0x33}, 0x6A88);
  // The bytes are the start of the command to be refused; here they pick the closing of a logical
  // channel, not its opening.
  Card().euicc.ForceStatus({0x00, 0x70, 0x80}, 0x6A86);
  const std::uint8_t iccid[10] = {0x98};
  EXPECT_FALSE(lpaDeleteProfileByIccid(iccid, 10));
  EXPECT_EQ(lpaGetErrorCode(), 0x2104);
  EXPECT_FALSE(lpaMemoryReset(nullptr, 2));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
}

// The table runs first and in order, and the reads further down depend on what its accepted rows
// left behind: WAR, 70000, 30 and a cleared flag.
TEST_F(LpaApiTest, ParametersAreSetAndReadByTheirTable) {
  const std::uint8_t no = 0;
  const std::int32_t timeout = 30;
  const std::string longName(64, 'r');
  // A refusal takes two forms: false with an error code, or false with code 0, as for the
  // logMaxSize of 4096 and the odd number of digits in AB1.
  const struct {
    const char* name;
    std::int32_t type;
    const void* value;
    bool ok;
    std::int32_t code;
  } sets[] = {
      {"LOGLEVEL", LPA_PARAMETER_TYPE_STRING, "war", true, 0},
      {"CURL_SSL_VERIFYPEER", LPA_PARAMETER_TYPE_BOOL, &no, false, 0x2013},
      {"logMaxSize", LPA_PARAMETER_TYPE_STRING, "4096", false, 0},
      {"logMaxSize", LPA_PARAMETER_TYPE_STRING, "70000x", false, 0x2016},
      {"logMaxSize", LPA_PARAMETER_TYPE_STRING, "99999999999", false, 0x2016},
      {"logMaxSize", LPA_PARAMETER_TYPE_STRING, " 70000", true, 0},
      {"deviceInfoTlv", LPA_PARAMETER_TYPE_STRING, "AB1", false, 0},
      {"profileRefreshFlag", LPA_PARAMETER_TYPE_STRING, "0", false, 0x2016},
      {"profileRefreshFlag", LPA_PARAMETER_TYPE_LONG, &timeout, false, 0x2016},
      {"profileRefreshFlag", LPA_PARAMETER_TYPE_STRING, "no", true, 0},
      {"CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &timeout, true, 0},
      {"readerName", LPA_PARAMETER_TYPE_STRING, longName.c_str(), false, 0x2002},
      {"noSuchThing", LPA_PARAMETER_TYPE_STRING, "1", false, 0x2001},
      {"readerName", LPA_PARAMETER_TYPE_LONG, &timeout, false, 0x2016},
  };
  for (const auto& s : sets) {
    EXPECT_EQ(lpaSetConfigParameter(s.name, s.type, s.value), s.ok) << s.name;
    EXPECT_EQ(lpaGetErrorCode(), s.code) << s.name;
  }
  // The length is even, so this value is refused for its size and not for an odd digit. The BF20
  // set just before must survive, which the read further down confirms.
  const std::string tooLong(386, 'A');
  EXPECT_TRUE(lpaSetConfigParameter("deviceInfoTlv", LPA_PARAMETER_TYPE_STRING, "BF20"));
  EXPECT_FALSE(lpaSetConfigParameter("deviceInfoTlv", LPA_PARAMETER_TYPE_STRING, tooLong.c_str()));
  EXPECT_EQ(lpaGetErrorCode(), 0x2002);

  char text[8] = {};
  // The size has to include the terminator: WAR needs 4 bytes, and 3 are refused. The value was
  // set as "war" under the name LOGLEVEL, so names ignore case and the level is stored in
  // capitals.
  EXPECT_TRUE(lpaGetConfigParameter("logLevel", LPA_PARAMETER_TYPE_STRING, text, 4));
  EXPECT_STREQ(text, "WAR");
  EXPECT_FALSE(lpaGetConfigParameter("logLevel", LPA_PARAMETER_TYPE_STRING, text, 3));
  EXPECT_EQ(lpaGetErrorCode(), 0x2002);
  EXPECT_TRUE(lpaGetConfigParameter("deviceInfoTlv", LPA_PARAMETER_TYPE_STRING, text, sizeof text));
  EXPECT_STREQ(text, "BF20");
  std::int32_t value = 0;
  // A LONG read wants a size of exactly 4; a larger buffer is refused too.
  EXPECT_FALSE(lpaGetConfigParameter("logMaxSize", LPA_PARAMETER_TYPE_LONG, &value, 8));
  EXPECT_EQ(lpaGetErrorCode(), 0x2015);
  EXPECT_TRUE(lpaGetConfigParameter("logMaxSize", LPA_PARAMETER_TYPE_LONG, &value, 4));
  // This comes from " 70000": a blank in front is skipped, while the x behind the digits in an
  // earlier row made the value invalid.
  EXPECT_EQ(value, 70000);
  EXPECT_TRUE(lpaGetConfigParameter("CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &value, 4));
  EXPECT_EQ(value, 30);
  EXPECT_TRUE(lpaGetConfigParameter("CURL_CONNECT_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &value, 4));
  EXPECT_EQ(value, 60);
  std::uint8_t flag = 1;
  EXPECT_TRUE(lpaGetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &flag, 1));
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(lpaGetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_LONG, &value, 4));
  EXPECT_EQ(lpaGetErrorCode(), 0x2015);
  // A restricted parameter is refused on reading with the same 0x2013 that CURL_SSL_VERIFYPEER
  // gave on setting.
  EXPECT_FALSE(lpaGetConfigParameter("sendPIRDuringDownloadProfile", LPA_PARAMETER_TYPE_BOOL, &flag, 1));
  EXPECT_EQ(lpaGetErrorCode(), 0x2013);

  std::int32_t type = 0;
  bool exists = true;
  // The query itself succeeds for a restricted name: it reports that the parameter does not exist,
  // yet still fills in the type.
  EXPECT_TRUE(lpaIsConfigParameterExist("CURL_SSL_VERIFYPEER", &type, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(type, 1664);
  EXPECT_TRUE(lpaIsConfigParameterExist("certpath", &type, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(type, LPA_PARAMETER_TYPE_STRING);
  EXPECT_FALSE(lpaIsConfigParameterExist("certPath", nullptr, &exists));

  // Parameters outlive an uninitialisation and a new initialisation.
  ASSERT_TRUE(lpaUninitialize());
  ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
  EXPECT_TRUE(lpaGetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &flag, 1));
  EXPECT_EQ(flag, 0);
  // Because values survive a new initialisation, the flag, the log level and the log size are put
  // back here, or later tests in the same process would run with the changed ones.
  const std::uint8_t yes = 1;
  EXPECT_TRUE(lpaSetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &yes));
  EXPECT_TRUE(lpaSetConfigParameter("logLevel", LPA_PARAMETER_TYPE_STRING, "INF"));
  const std::int32_t defaultSize = 1048576;
  EXPECT_TRUE(lpaSetConfigParameter("logMaxSize", LPA_PARAMETER_TYPE_LONG, &defaultSize));
}

// Two kinds of overlap are treated differently: a call from another thread waits its turn, while a
// call from inside a running export is refused, since waiting there would mean waiting for itself.
TEST_F(LpaApiTest, ASecondThreadWaitsAndACallFromACallbackIsRefused) {
  // While the first call waits in the card, a second thread's call waits for it.
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  // BF3E appears in the EID request alone among the two calls, so only the first thread is held
  // here; other texts go straight to the simulated card.
  Card().answer = [&](const std::string& text) {
    if (text.find("BF3E") != std::string::npos) {
      inside = true;
      while (!release) std::this_thread::sleep_for(1ms);
    }
    return Card().Card(text);
  };
  std::thread first([] {
    LpaEid eid{};
    EXPECT_TRUE(lpaGetEID(&eid));
    EXPECT_EQ(eid.length, 16u);
  });
  while (!inside) std::this_thread::sleep_for(1ms);
  std::atomic<bool> secondDone{false};
  std::thread second([&] {
    std::uint32_t count = 0;
    EXPECT_TRUE(lpaGetProfilesNumber(&count));
    EXPECT_EQ(count, 3u);
    secondDone = true;
  });
  // The pause gives the second call time to finish if nothing held it back. A slow machine can
  // make this check pass too easily, but cannot make it fail.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(secondDone);
  // This has to come before the joins: the first thread spins until it is set, and the second
  // waits for the first.
  release = true;
  first.join();
  second.join();

  // A call made from the card's side while an export runs is refused.
  bool refused = false;
  // The nested call is made while lpaGetEID is waiting for its answer. The card still answers
  // normally, so the failure of the outer call comes from the nested one alone.
  Card().answer = [&](const std::string& text) {
    if (text.find("BF3E") != std::string::npos) {
      std::uint32_t count = 0;
      refused = !lpaGetProfilesNumber(&count);
    }
    return Card().Card(text);
  };
  LpaEid eid{};
  EXPECT_FALSE(lpaGetEID(&eid));
  EXPECT_TRUE(refused);
  // The refusal is recorded for the outer call as well, so its caller learns of it even though the
  // callback never read the code.
  EXPECT_EQ(lpaGetErrorCode(), 0x2020);
}

}  // namespace
