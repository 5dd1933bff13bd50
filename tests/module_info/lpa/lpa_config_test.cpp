// lpa_config.ini, read once per process at the first initialisation: blanks
// around the key and the value, a value that takes effect, restricted keys,
// and a refused value that leaves its error code after the initialisation.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/lpa_api.h"
#include "scripted_card.h"
#include "support/scratch_folder.h"

namespace {

TEST(LpaConfigFile, LinesAreAppliedOnceAndBadOnesSkipped) {
  testing_support::ScratchFolder scratch;
  std::ofstream(scratch.path() / "lpa_config.ini") << "# comment\n"
                                                      "readerName =COM9\n"
                                                      "certPath=   /certs/ca.pem  \n"
                                                      "CURL_TIMEOUT=30\n"
                                                      "sendPIRDuringDownloadProfile=false\n"
                                                      "; another comment\n"
                                                      "no separator here\n"
                                                      "profileRefreshFlag=0\n"
                                                      "logLevel=\n";
  ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
  EXPECT_EQ(lpaGetErrorCode(), 0x2016);  // from the refused profileRefreshFlag line

  char text[64] = {};
  EXPECT_TRUE(lpaGetConfigParameter("readerName", LPA_PARAMETER_TYPE_STRING, text, sizeof text));
  EXPECT_STREQ(text, "");  // "readerName " is no parameter
  EXPECT_TRUE(lpaGetConfigParameter("certPath", LPA_PARAMETER_TYPE_STRING, text, sizeof text));
  EXPECT_STREQ(text, "/certs/ca.pem  ");
  std::int32_t timeout = 0;
  EXPECT_TRUE(lpaGetConfigParameter("CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &timeout, 4));
  EXPECT_EQ(timeout, 30);
  std::uint8_t flag = 0;
  EXPECT_TRUE(lpaGetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &flag, 1));
  EXPECT_EQ(flag, 1);

  // Not read again: a changed file and a set value stay as they are.
  std::ofstream(scratch.path() / "lpa_config.ini") << "CURL_TIMEOUT=45\n";
  const std::int32_t fifty = 50;
  EXPECT_TRUE(lpaSetConfigParameter("CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &fifty));
  ASSERT_TRUE(lpaUninitialize());
  ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
  EXPECT_TRUE(lpaGetConfigParameter("CURL_TIMEOUT", LPA_PARAMETER_TYPE_LONG, &timeout, 4));
  EXPECT_EQ(timeout, 50);
  lpaUninitialize();
}

}  // namespace
