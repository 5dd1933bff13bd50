// Taking apart what the GNSS port sent: reply lines and NMEA lines.
#include <gtest/gtest.h>

#include "app/GnssReplySplit.h"

namespace {

TEST(GnssReplySplitTest, NmeaLinesGoToTextOneAndTheRestToTheResponse) {
  struct Case {
    const char* reply;
    const wchar_t* response;
    const char* text1;
  };
  const Case cases[] = {
      {"+ELCS: $GPGGA,1*00\r\n+ELCS: $GPRMC,2*00\r\nOK\r\n", L"OK\r\n", "+ELCS: $GPGGA,1*00\n+ELCS: $GPRMC,2*00\n"},
      {"AT+GTGPSPOWER=1\r\r\nOK\r\n", L"AT+GTGPSPOWER=1\r\nOK\r\n", ""},
      {"+ELCS: no sentence\r\n+ELCS: $GNGSA,3*00\r\n", L"", "+ELCS: $GNGSA,3*00\n"},
      {"\r\n\r\n", L"", ""},
      {"", L"", ""},
      // NMEA bytes are kept as received; only reply lines become text.
      {"+ELCS: $PXYZ,\x80\xFF\xC3*00\r\nOK \xC3\xA9\r\n", L"OK \u00E9\r\n", "+ELCS: $PXYZ,\x80\xFF\xC3*00\n"},
  };
  for (const Case& c : cases) {
    CAtRequestItem item;
    SplitGnssReply(c.reply, item);
    EXPECT_EQ(item.m_strResponse, c.response) << c.reply;
    EXPECT_EQ(item.m_strText1, c.text1) << c.reply;
  }
}

}  // namespace
