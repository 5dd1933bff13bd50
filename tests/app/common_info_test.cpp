// The common-information page's reply handling: what each identity reply
// shows, error replies, and the firmware-variant flag, which only ever goes
// from 0 to 1. The page is initialised without a window (its slots get their
// kinds but no controls) and its slots are read back directly.
#include <gtest/gtest.h>

#include "orvessa/CommonInfo.h"

namespace {

void Reply(int index, const wchar_t* response) {
  static const bool initialised = [] {
    CCommonInfo::GetInstance()->Init(nullptr);
    return true;
  }();
  (void)initialised;
  CAtRequestItem item;
  item.m_nPageId = 401;
  item.m_nCmdIndex = index;
  item.m_strResponse = response;
  CCommonInfo::GetInstance()->OnATResponse(item);
}

CStringW Slot(int index) { return CCommonInfo::GetInstance()->SlotText(index); }

TEST(CommonInfo, EachQueryFillsItsSlot) {
  struct Case {
    int index;
    const wchar_t* response;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {0, L"\r\n+CGMI: \"Quvenda\"\r\n\r\nOK\r\n", L"Quvenda"},
      // A value holding "ok" is a value, not a verdict.
      {1, L"\r\n+CGMM: \"KT590 ok\"\r\n\r\nOK\r\n", L"KT590 ok"},
      {5, L"\r\n+CGMR: \"89590.1000.00.29.20.00\"\r\n\r\nOK\r\n", L"89590.1000.00.29.20.00"},
      {8, L"\r\nOK\r\n", L"!!!NULL!!!"},  // no quoted value
      {2, L"\r\n+GTPCIOTEN: 1\r\n\r\nOK\r\n", L"Enable"},
      {2, L"\r\n+GTPCIOTEN: 0\r\n\r\nOK\r\n", L"Disable"},
      {2, L"\r\n+GTPCIOTEN: 2\r\n\r\nOK\r\n", L""},
      {3, L"\r\n+GTDEVMODE: 2,0\r\n\r\nOK\r\n", L"IOT_Service"},
      {3, L"\r\n+GTDEVMODE: 1\r\n\r\nOK\r\n", L""},  // a single value: no comma field
      {6, L"\r\n\"V1.00\"\r\n\r\nOK\r\n", L"V1.00"},
      {19, L"1", L"1"},  // the device mode: the reply as it came
      {9, L"\r\n+CME ERROR: 10\r\n", L"ERROR"},
      {21, L"\r\nerror\r\n", L"error"},
  };
  for (const Case& c : cases) {
    Reply(c.index, c.response);
    EXPECT_EQ(Slot(c.index), c.shown) << "index " << c.index;
  }
  // An ATI9 reply with fewer than two lines leaves the slot alone.
  Reply(6, L"OK\r\n");
  EXPECT_EQ(Slot(6), L"V1.00");
  // An error changes only the slot of the failed query.
  Reply(8, L"\r\nERROR\r\n");
  EXPECT_EQ(Slot(8), L"ERROR");
  EXPECT_EQ(Slot(0), L"Quvenda");
}

TEST(CommonInfo, TheVariantFlagFollowsTheConfigurationElementVersion) {
  ASSERT_EQ(g_bExtSarFirmware.load(), 0);
  Reply(20, L"\r\n+GTCFGELEMVER: V5047.1000\r\n\r\nOK\r\n");
  EXPECT_EQ(g_bExtSarFirmware.load(), 0);
  Reply(20, L"\r\n+GTCFGELEMVER: 5045\r\n\r\nOK\r\n");  // no "." gives no code
  EXPECT_EQ(g_bExtSarFirmware.load(), 0);
  Reply(20, L"\r\n+GTCFGELEMVER: ERROR\r\n");
  EXPECT_EQ(g_bExtSarFirmware.load(), 0);
  // The code runs from the line's third character (after the blank and one
  // more) to the first ".".
  Reply(20, L"\r\n+GTCFGELEMVER: V5045.1000.00\r\n\r\nOK\r\n");
  EXPECT_EQ(g_bExtSarFirmware.load(), 1);
  Reply(20, L"\r\n+GTCFGELEMVER: V5001.1000\r\n\r\nOK\r\n");
  EXPECT_EQ(g_bExtSarFirmware.load(), 1);  // never cleared
  EXPECT_EQ(Slot(20), L"");  // the rule fills no slot
}

}  // namespace
