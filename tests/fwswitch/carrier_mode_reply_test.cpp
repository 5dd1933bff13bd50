// The carrier-mode replies as the page reads them, the command texts it
// sends, and the number rules the flows use: a CustPack matches a carrier id
// only as a whole number in its file name, and image paths come from each
// package's own folder.
#include <gtest/gtest.h>

#include <climits>

#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/FlashPaths.h"

namespace {

using Service = CFwSwitchServiceFunction;

TEST(CarrierModeReply, ParsesEachModeAsThePageStoresIt) {
  const struct {
    const wchar_t* reply;
    bool ok;
    int mode, status, carrierId;  // with status and id preset to 0, mode to -1
  } cases[] = {
      {L"\r\n+GTLOCKCAR: 1,12345\r\n\r\nOK\r\n", true, 1, 1, 12345},
      {L"\r\n+GTLOCKCAR: 0,65535\r\n\r\nOK\r\n", true, 1, 0, 65535},
      {L"\r\n+GTLOCKCAR: 1\r\n\r\nOK\r\n", true, 1, 0, 0},  // no comma: status 0, id from the text before OK
      {L"\r\n+GTMSELCAR: 65535\r\n\r\nOK\r\n", true, 2, 0, 65535},
      {L"\r\n+GTMSELCAR: 20\r\n\r\nOK\r\n", true, 2, 1, 20},
      {L"\r\n+GTASELCAR: 1\r\n\r\nOK\r\n", true, 3, 1, 0},
      {L"\r\n+GTASELCAR: 0\r\n\r\nOK\r\n", true, 3, 0, 0},
      {L"\r\n+GTFDCAR: 10001\r\n\r\nOK\r\n", true, 4, 1, 10001},
      {L"\r\n+GTFDCAR: 99999999999\r\n\r\nOK\r\n", true, 4, 1, INT_MAX},  // saturates
      {L"\r\nOK\r\n", true, -1, 0, 0},  // no prefix: outputs untouched
      {L"\r\n+CME ERROR: 3\r\n", false, -1, 0, 0},
      {L"", false, -1, 0, 0},
  };
  for (const auto& c : cases) {
    int mode = -1, status = 0, id = 0;
    EXPECT_EQ(Service::ParseCarrierMode(c.reply, mode, status, id), c.ok) << c.reply;
    EXPECT_EQ(mode, c.mode) << c.reply;
    EXPECT_EQ(status, c.status) << c.reply;
    EXPECT_EQ(id, c.carrierId) << c.reply;
  }
}

TEST(CarrierModeReply, NumberBetweenPrefixAndSuffix) {
  EXPECT_EQ(Service::GetNumberBetween(L"+X: 12 ,", L"+X:", L","), 12);
  EXPECT_EQ(Service::GetNumberBetween(L"+X: 12", L"+X:", L","), 0);  // no suffix: empty text
  EXPECT_EQ(Service::GetNumberBetween(L"nothing", L"+X:", L","), -1);
  EXPECT_EQ(Service::GetNumberBetween(L"+X: abc,", L"+X:", L","), 0);
  EXPECT_EQ(Service::GetNumberBetween(L"+X: -5,", L"+X:", L","), 0);
}

TEST(CarrierModeReply, CommandTexts) {
  const struct {
    int index, set, id;
    const wchar_t* text;
  } cases[] = {
      {1, 1, 12345, L"AT+GTLOCKCAR=1,12345"}, {1, 0, 7, L"AT+GTLOCKCAR=0,65535"}, {2, 1, 20, L"AT+GTMSELCAR=20"},
      {2, 0, 20, L"AT+GTMSELCAR=65535"},      {3, 1, 0, L"AT+GTASELCAR=1"},        {3, 0, 0, L"AT+GTASELCAR=0"},
      {4, 0, 30, L"AT+GTFDCAR=30"},           {101, 1, 5, L"AT+GTLOCKCAR?"},       {104, 0, 0, L"AT+GTFDCAR?"},
      {5, 1, 0, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Service::CarrierModeCommandText(c.index, c.set, c.id), CStringW(c.text)) << c.index;
}

TEST(FlashPaths, CustPackMatchesTheCarrierIdAsAWholeNumberOfItsFileName) {
  const struct {
    const wchar_t* path;
    const wchar_t* id;
    bool match;
  } cases[] = {
      {L"D:\\pkg\\nvm_12.fwx", L"12", true},
      {L"D:\\pkg\\nvm_123.fwx", L"12", false},
      {L"D:\\pkg\\nvm_0012.fwx", L"12", true},
      {L"12.fwx", L"12", true},  // at the start of the name too
      {L"D:\\carrier_12\\nvm_20001.fwx", L"12", false},  // a folder does not count
      {L"D:\\pkg/nvm_12.fwx", L"12", true},
      {L"D:\\pkg\\nvm.fwx", L"", true},
      {L"D:\\pkg\\nvm_12.fwx", L"-1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fwswitch::CustPackHoldsCarrierId(c.path, c.id), c.match) << c.path << " / " << c.id;
}

TEST(FlashPaths, ImagePathsAndLeadingNumbers) {
  EXPECT_EQ(fwswitch::ImagePath(L"D:\\pkg", L"fw.fwx"), CStringW(L"D:\\pkg\\fw.fwx"));
  EXPECT_EQ(fwswitch::ImagePath(L"D:\\pkg\\", L"fw.fwx"), CStringW(L"D:\\pkg\\fw.fwx"));
  EXPECT_EQ(fwswitch::ImagePath(L"D:\\pkg", L"E:\\other\\fw.fwx"), CStringW(L"E:\\other\\fw.fwx"));
  EXPECT_EQ(fwswitch::ImagePath(L"D:\\pkg", L"\\abs\\fw.fwx"), CStringW(L"\\abs\\fw.fwx"));
  EXPECT_EQ(fwswitch::ImagePath(L"D:\\pkg", L""), CStringW());

  EXPECT_EQ(fwswitch::LeadingNumber(L" 42x"), 42);
  EXPECT_EQ(fwswitch::LeadingNumber(L"abc"), 0);
  EXPECT_EQ(fwswitch::LeadingNumber(L""), 0);
  EXPECT_EQ(fwswitch::LeadingNumber(L"99999999999999999999"), INT_MAX);
  EXPECT_EQ(fwswitch::LeadingNumber(L"-99999999999999999999"), INT_MIN);
}

}  // namespace
