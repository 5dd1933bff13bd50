// How the eSIM page reads the module's replies: the OK test, module
// recognition, and the extraction rules with and without echo.
#include <gtest/gtest.h>

#include "module_info/EsimReplyRules.h"

namespace {

using namespace esim_reply;

// Turns a CStringW into a std::wstring, so that EXPECT_EQ compares contents.
std::wstring S(const CStringW& s) { return s.GetString(); }

TEST(EsimReplyRules, OkIsAnyOkOrOkInLowerCase) {
  EXPECT_TRUE(IsOk(L"\r\nOK\r\n"));
  EXPECT_TRUE(IsOk(L"ok"));
  EXPECT_TRUE(IsOk(L"\r\n\"LOOK\"\r\n\r\nERROR\r\n"));  // anywhere in the text
  EXPECT_FALSE(IsOk(L"\r\nERROR\r\n"));
  EXPECT_FALSE(IsOk(L""));
}

// Runs the same steps for each reply: split into lines, pick the value line, convert to upper
// case, recognise, cut the text to show. Where two model words occur the first wins, so "KT610
// KT590" is a KT610. After a colon the blank stays in the text, while quotes and what follows the
// comma go.
TEST(EsimReplyRules, ModuleRecognitionTakesTheValueLineAndTheFirstWord) {
  const struct {
    const wchar_t* reply;
    int type;
    const wchar_t* text;
  } cases[] = {
      {L"\r\nKT590\r\n\r\nOK\r\n", kModuleKt590, L"KT590"},
      {L"AT+CGMM\r\r\nKT590\r\n\r\nOK\r\n", kModuleKt590, L"KT590"},  // with echo: element 1
      {L"\r\nKT610 KT590\r\n\r\nOK\r\n", kModuleKt610, L"KT610 KT590"},
      {L"\r\nModel: \"KT380R+\",rev2\r\n\r\nOK\r\n", kModuleKt380, L" KT380R+"},  // with a colon
      {L"at+cgmm\r\r\nModel: KT610-EU\r\n\r\nOK\r\n", kModuleKt610, L" KT610-EU"},
      {L"\r\nKT380 LTE\r\n\r\nOK\r\n", kModuleKt380, L"KT380 LTE"},
      {L"\r\nZ100\r\n\r\nOK\r\n", kModuleUnknown, L""},
  };
  for (const auto& c : cases) {
    CStringW line = ValueLine(ReplyLines(c.reply));
    // Recognition is given upper-case text here, and the expected texts are compared in that form.
    line.MakeUpper();
    CStringW word;
    const int type = RecognizeModule(line, &word);
    EXPECT_EQ(type, c.type) << c.reply;
    if (type != kModuleUnknown) {
      EXPECT_EQ(S(ModelText(type, line)), c.text) << c.reply;
    }
  }
  // Two lines against three: the echo line holds a model word of its own.
  EXPECT_EQ(S(ValueLine(ReplyLines(L"KT610\r\r\nKT590\r\n\r\nOK\r\n"))), L"KT590");
  // Without an echo the reply has two lines, value and OK, and the first is taken; with an echo
  // there are three and the second is taken.
  EXPECT_EQ(S(ValueLine(ReplyLines(L"\r\nKT590\r\n\r\nOK\r\n"))), L"KT590");
  EXPECT_EQ(S(ValueLine({})), L"");
}

// Q and D take the quoted part in upper case, but without quotes Q falls back to all text before
// OK, whereas D gives nothing. L keeps the line end of the value, and C keeps everything from the
// colon to the end of that line, blank included.
TEST(EsimReplyRules, ExtractionRulesAndTheirFallbacks) {
  const struct {
    const char* rule;
    // A function pointer per row lets one loop run all four rules.
    CStringW (*apply)(const CStringW&);
    const wchar_t* reply;
    const wchar_t* value;
  } cases[] = {
      {"Q", RuleQ, L"\r\n\"89590.1000.00.29.20.00\"\r\n\r\nOK\r\n", L"89590.1000.00.29.20.00"},
      {"Q echo", RuleQ, L"ati8\r\r\n\"v1.00\"\r\n\r\nOK\r\n", L"V1.00"},
      {"Q no quotes", RuleQ, L"\r\n865903040123458\r\n\r\nOK\r\n", L"\r\n865903040123458\r\n\r\n"},
      {"Q +CGSN", RuleQ, L"\r\n+CGSN: \"865903040123458\"\r\n\r\nOK\r\n", L"865903040123458"},
      {"L", RuleL, L"\r\n865903040123458\r\n\r\nOK\r\n", L"865903040123458\r\n"},
      {"L echo", RuleL, L"at+cgsn\r\r\n865903040123458\r\n\r\nOK\r\n", L"865903040123458\r\n"},
      {"L empty", RuleL, L"\r\nOK\r\n", L"\r\n"},
      {"C", RuleC, L"\r\n+EID: 89086030202200000024000012345678\r\n\r\nOK\r\n",
       L" 89086030202200000024000012345678\r\n"},
      {"C", RuleC, L"\r\n+ICCID: 89860012345678901234\r\n\r\nOK\r\n", L" 89860012345678901234\r\n"},
      {"D", RuleD, L"\r\n+GTESIMID: \"89086030202200000024000012345678\"\r\n\r\nOK\r\n",
       L"89086030202200000024000012345678"},
      {"D echo", RuleD, L"at+gtesimid=1\r\r\n+GTESIMID: \"8908abc\"\r\n\r\nOK\r\n", L"8908ABC"},
      {"D no quotes", RuleD, L"\r\n+GTESIMID: 8908\r\n\r\nOK\r\n", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.apply(c.reply)), c.value) << c.rule << " " << S(c.reply).size();
}

TEST(EsimReplyRules, UrlReplyIsShownUpToItsLastQuote) {
  EXPECT_EQ(S(UpToLastQuote(L"\r\n\"http://a b\"\r\n\r\nOK\r\n")), L"\r\n\"http://a b\"");
  // Without a quote there is nothing to show, so the result is empty and not the whole reply.
  EXPECT_EQ(S(UpToLastQuote(L"\r\nOK\r\n")), L"");
  EXPECT_TRUE(HoldsZero(L"\r\n+GTDUALSIM: 0\r\n\r\nOK\r\n"));
  EXPECT_FALSE(HoldsZero(L"\r\n+GTDUALSIM: 1\r\n\r\nOK\r\n"));
}

}  // namespace
