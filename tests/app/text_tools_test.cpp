// The text tools: taking AT replies apart, fields, splits, enclosed items,
// tagged sentences, conversions and the great-circle distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GreatCircleDistance.h"
#include "app/TextHelpers.h"
#include "app/TextTools.h"

namespace {

// Checks the text helpers mostly through tables of input and expected output, run against the
// shared CTextTools object and a few free functions. Results that come back in a CStringArray pass
// through Items, which turns them into plain vectors that can be compared and printed. The tables
// mainly pin down the edges: empty text, missing or trailing separators, unclosed items and
// unterminated lines. A changed rule in one helper therefore shows up as one failing row, labelled
// with its input or name.
std::vector<std::wstring> Items(const CStringArray& a) {
  std::vector<std::wstring> out;
  for (const CStringW& s : a) out.push_back(s.str());
  return out;
}

using W = std::vector<std::wstring>;

// The four expected arrays stand in the order of ParseAtReply's output arguments. The reply is a
// std::string so that it can hold NUL bytes.
struct ReplyCase {
  const char* name;
  std::string reply;
  W codes, lines, fields, quoted;
};

// GoogleTest calls this to print a parameter, so a failure shows the case name instead of raw
// reply bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ParseAtReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ParseAtReplyTest, FillsTheFourArrays) {
  const ReplyCase& c = GetParam();
  CStringArray codes, lines, fields, quoted;
  CTextTools::GetInstance()->ParseAtReply(CStringA(c.reply), codes, lines, fields, quoted);
  EXPECT_EQ(Items(codes), c.codes);
  EXPECT_EQ(Items(lines), c.lines);
  EXPECT_EQ(Items(fields), c.fields);
  EXPECT_EQ(Items(quoted), c.quoted);
}

// Codes list OK before ERROR whatever their order in the reply, and need no line end, while a line
// does. Fields come only from lines with a comma: " 1,2" gives " 1" and "2" with the leading space
// kept, but " 10" gives none. They run on across lines, so two lines of three values make six
// fields. Quotes protect commas and are removed from the fields. The explicit length 31 in the
// last case keeps the bytes after the embedded NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseAtReplyTest,
    ::testing::Values(
        ReplyCase{"DeviceMode", "\r\n+GTDEVMODE: 1,2\r\n\r\nOK\r\n", {L"OK"}, {L" 1,2", L"OK"}, {L" 1", L"2"}, {}},
        ReplyCase{"CmeError", "+CME ERROR: 10\r\n", {L"ERROR"}, {L" 10"}, {}, {}},
        ReplyCase{"CmeErrorWithoutLineEnd", "+CME ERROR: 10", {L"ERROR"}, {}, {}, {}},
        ReplyCase{"CmsError", "\r\n+CMS ERROR: 500\r\n", {L"ERROR"}, {L" 500"}, {}, {}},
        ReplyCase{"BothVerdictsOkFirst", "ERROR\r\nOK\r\n", {L"OK", L"ERROR"}, {L"ERROR", L"OK"}, {}, {}},
        ReplyCase{"LowerCaseVerdicts", "ok\r\nerror\r\n", {L"ok", L"error"}, {L"ok", L"error"}, {}, {}},
        // The letters inside a value are no verdict: only a line of its own is.
        ReplyCase{"OkInsideAValueIsNoVerdict", "+CGMR: \"BOOK_ERRORS\"\r\n", {}, {L" \"BOOK_ERRORS\""}, {},
                  {L"BOOK_ERRORS"}},
        ReplyCase{"NoVerdict", "+CSQ: 20,99\r\n", {}, {L" 20,99"}, {L" 20", L"99"}, {}},
        ReplyCase{"QuotedCommasAndColons", "+X: \"a,b:c\",5\r\nOK\r\n", {L"OK"}, {L" \"a,b:c\",5", L"OK"},
                  {L" a,b:c", L"5"}, {L"a,b:c"}},
        ReplyCase{"TwoLinesOfThreeValues", "+X: 1,2,3\r\n+X: 4,5,6\r\nOK\r\n", {L"OK"},
                  {L" 1,2,3", L" 4,5,6", L"OK"}, {L" 1", L"2", L"3", L" 4", L"5", L"6"}, {}},
        ReplyCase{"PrefixInsideALineCutsBeforeThePlus", "ab+X: 5\r\n", {}, {L"ab 5"}, {}, {}},
        ReplyCase{"LastLineWithoutLineEndIsNotALine", "\r\nOK", {L"OK"}, {}, {}, {}},
        ReplyCase{"QuotedValueRunsOverLineEnds", "\"a\r\nb\"\r\n", {}, {L"\"a", L"b\""}, {}, {L"a\r\nb"}},
        ReplyCase{"Empty", "", {}, {}, {}, {}},
        // NUL bytes go; a line of noise bytes is no value.
        ReplyCase{"NulAndNoiseDropped", std::string("\r\n\x01\x1b[2J\x7f\r\n+CFSN: \"S\0N1\"\r\n\r\nOK\r\n", 31), {L"OK"},
                  {L" \"SN1\"", L"OK"}, {}, {L"SN1"}}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(TextToolsTest, GetItemOrNullAnswersTheMarkerOutsideTheArray) {
  CStringArray a;
  a.Add(L"x");
  a.Add(L"y");
  CTextTools* t = CTextTools::GetInstance();
  EXPECT_EQ(t->GetItemOrNull(a, 1), L"y");
  // Both -1 and the size itself, 2, lie outside the array and give the marker text, so callers
  // have to compare with it instead of testing for an empty string.
  EXPECT_EQ(t->GetItemOrNull(a, -1), L"!!!NULL!!!");
  EXPECT_EQ(t->GetItemOrNull(a, 2), L"!!!NULL!!!");
}

struct FieldCase {
  std::wstring text, separator;
  int n;
  std::wstring expected;
};

TEST(TextToolsTest, GetFieldPicksTheTrimmedPartOrTheWholeText) {
  // Parts count from 1 and are trimmed. Number 4 of three parts is empty, while n = 0, an empty
  // separator or one that does not occur returns the whole text with its spaces untouched. A
  // separator may have several characters: part 2 of "k=>v=>w" is "v".
  const FieldCase cases[] = {
      {L"a, b ,c", L",", 1, L"a"},   {L"a, b ,c", L",", 2, L"b"},     {L"a, b ,c", L",", 3, L"c"},
      {L"a, b ,c", L",", 4, L""},    {L"a, b ,c", L",", 0, L"a, b ,c"}, {L" a, b ", L";", 1, L" a, b "},
      {L"k=>v=>w", L"=>", 2, L"v"},  {L"abc", L"", 1, L"abc"},
  };
  for (const FieldCase& c : cases)
    EXPECT_EQ(CTextTools::GetInstance()->GetField(c.text.c_str(), c.separator.c_str(), c.n).str(), c.expected)
        << "text [" << std::string(c.text.begin(), c.text.end()) << "] n=" << c.n;
}

TEST(TextToolsTest, SplitTrimmedKeepsInnerEmptyPartsButNotATrailingSeparator) {
  // Only a rest of no characters is left out. In "a, " a space follows the comma, so there is a
  // second part, which becomes empty by trimming; in "a,,b," nothing follows the last comma, so
  // the list ends at "b". A lone "," still has the empty part before it.
  const std::pair<std::string, W> cases[] = {
      {"a,,b,", {L"a", L"", L"b"}},
      {"a, ", {L"a", L""}},
      {" x , y", {L"x", L"y"}},
      {"", {}},
      {",", {L""}},
  };
  for (const auto& [text, expected] : cases) {
    CStringArray parts;
    CTextTools::GetInstance()->SplitTrimmed(CStringA(text), ',', parts);
    EXPECT_EQ(Items(parts), expected) << "[" << text << "]";
  }
}

TEST(TextToolsTest, ExtractEnclosedTakesClosedItemsWithoutNesting) {
  // An item runs from an opening mark to the next closing one, so a second "{" inside is ordinary
  // text: "{a{b}" gives "a{b". An empty pair counts as an item, and an opening without a closing
  // gives nothing.
  const std::pair<std::string, W> cases[] = {
      {"{x}{y", {L"x"}},
      {"{a{b}", {L"a{b"}},
      {"({}) {1,2}", {L"", L"1,2"}},
      {"no braces", {}},
  };
  for (const auto& [text, expected] : cases) {
    CStringArray items;
    CTextTools::GetInstance()->ExtractEnclosed(CStringA(text), '{', '}', items);
    EXPECT_EQ(Items(items), expected) << "[" << text << "]";
  }
}

TEST(TextToolsTest, CollectTaggedLinesTakesWholeSentencesAndStopsAtMtk) {
  // Each sentence is taken with its own end character, and "\r\n" is added after it, hence the
  // doubled line ends in the first row. In the $PMTK row the search stops for good, so the
  // matching $GPGGA,3 behind it is not collected.
  const std::pair<std::string, std::string> cases[] = {
      {"$GPGGA,1*00\r\n$GPRMC,2*00\r\n$GNGGA,3*00\r\n", "$GPGGA,1*00\r\n\r\n$GNGGA,3*00\r\n\r\n"},
      // An unterminated sentence is not taken.
      {"$GPGGA,1*00", ""},
      // A sentence may end at a double quote.
      {"+ELCS: \"$GPGGA,7*00\"", "$GPGGA,7*00\"\r\n"},
      {"$GPGGA,1\n$PMTKGGA,2\n$GPGGA,3\n", "$GPGGA,1\n\r\n"},
      // A tag with no "$" before it is passed over.
      {"GGA\n$GPRMC,1\n", ""},
      // The nearest "$" starts the piece even when a line end comes before
      // the tag; the tag is not looked at again.
      {"$GPRMC,1\nGGA GGA\n", "$GPRMC,1\n\r\n"},
  };
  for (const auto& [text, expected] : cases) {
    CStringA out;
    CTextTools::GetInstance()->CollectTaggedLines("GGA", CStringA(text), out);
    EXPECT_EQ(out.str(), expected) << "[" << text << "]";
  }
}

TEST(TextToolsTest, ConversionsRoundTripThroughTheAnsiCodePage) {
  CTextTools* t = CTextTools::GetInstance();
  const CStringW wide = L"Grüße, 位置";
  // This holds only while the ANSI code page can represent all of these characters, the German and
  // the Chinese ones alike.
  EXPECT_EQ(t->AnsiToWide(t->WideToAnsi(wide)), wide);
  EXPECT_EQ(t->WideToStdString(L"AT+CGMI"), "AT+CGMI");
  // The second argument counts wide characters, not bytes: 2 takes "é€", which is five bytes in
  // UTF-8, and leaves the x.
  EXPECT_EQ(WideToUtf8(L"é€x", 2), "é€");
  EXPECT_EQ(WideToUtf8(L"abc", 0), "");
}

TEST(TextToolsTest, SplitStdStringKeepsEmptyPartsButNoEmptyRest) {
  // An empty delimiter returns the text as one part, and empty text returns no part at all.
  const std::tuple<std::string, std::string, std::vector<std::string>> cases[] = {
      {"a,,b,", ",", {"a", "", "b"}},
      {"a<>b<>c", "<>", {"a", "b", "c"}},
      {"abc", ",", {"abc"}},
      {"", ",", {}},
      {"abc", "", {"abc"}},
  };
  for (const auto& [text, delimiter, expected] : cases) {
    std::vector<std::string> parts;
    SplitStdString(text, delimiter, parts);
    EXPECT_EQ(parts, expected) << "[" << text << "] at [" << delimiter << "]";
  }
}

TEST(TextToolsTest, GreatCircleDistanceInRoundedMetres) {
  EXPECT_EQ(GreatCircleDistance(31.2, 121.5, 31.2, 121.5), 0.0);
  // One degree gives the same length along the equator and along a meridian, as on a sphere: with
  // a radius of 6378137 m it is 6378137 * pi / 180 = 111319.4908, rounded to hundredths of a
  // metre.
  EXPECT_DOUBLE_EQ(GreatCircleDistance(0, 0, 0, 1), 111319.49);
  EXPECT_DOUBLE_EQ(GreatCircleDistance(0, 0, 1, 0), 111319.49);
  // Half a turn is the largest distance possible. The comparison would also fail if either
  // direction gave NaN, since NaN equals nothing.
  EXPECT_DOUBLE_EQ(GreatCircleDistance(0, 0, 0, 180), GreatCircleDistance(0, 180, 0, 0));
}

}  // namespace
