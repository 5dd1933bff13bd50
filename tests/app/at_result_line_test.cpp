// A reply is complete when a final result line stands as a line of its own,
// not when those letters appear somewhere in it.
#include <gtest/gtest.h>

#include <string>

#include "app/AtResultLine.h"

namespace {

TEST(AtResultLineTest, GatheringEndsOnlyAtACompleteFinalResultLine) {
  const std::pair<std::string, bool> cases[] = {
      {"\r\nOK\r\n", true},
      {"ATE0\r\r\nOK\r\n", true},
      {"\r\nok\r\n", true},
      {"\r\nERROR\r\n", true},
      {"\r\nerror\r\n", true},
      {"\r\n+CME ERROR: 10\r\n", true},
      {"\r\n+CMS ERROR: 500\r\n", true},
      {"\r\n+CGMR: \"v1\"\r\n\r\nOK\r\n+CREG: 1\r\n", true},  // an unsolicited line after the verdict
      {"\r\nOK", false},                                     // not yet ended: it could still go on
      {"\r\nO", false},
      {"\r\n+CGMR: \"BOOK_OK\"\r\n", false},
      {"\r\n+CGMI: \"Tokyo Okinawa\"\r\n", false},
      {"\r\nERRORS: none\r\n", false},
      {"AT+COOK\r", false},
      {"\r\n+CME ERROR\r\n", false},
      {"", false},
  };
  for (const auto& [reply, complete] : cases) EXPECT_EQ(HasFinalResultLine(reply), complete) << "[" << reply << "]";
}

TEST(AtResultLineTest, ClassifiesEachKindIgnoringBlanksAround) {
  EXPECT_EQ(ClassifyResultLine(" OK "), AtFinalResult::kOk);
  EXPECT_EQ(ClassifyResultLine("ok"), AtFinalResult::kOkLower);
  EXPECT_EQ(ClassifyResultLine("+CME ERROR: SIM not inserted"), AtFinalResult::kError);
  EXPECT_EQ(ClassifyResultLine("error"), AtFinalResult::kErrorLower);
  EXPECT_EQ(ClassifyResultLine("Ok"), AtFinalResult::kNone);
  EXPECT_EQ(ClassifyResultLine("OK,1"), AtFinalResult::kNone);
}

}  // namespace
