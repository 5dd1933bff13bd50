// What the client does with the sizes of answers and commands: the sink
// keeps at most 4096 bytes, the AT tunnel takes answers of 1 to 4094 bytes
// and ends a text at its first zero byte, and a command whose characters
// take several bytes each fills the payload without running past it. The
// module here is a fake that answers with exactly the bytes a test sets.
#include "fake_device_services.h"
#include "service/ExtensionCommands.h"
#include "service_fixture.h"
#include "win32/text.h"

namespace {

using namespace service_test;

class AnswerBounds : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
    context_.AddRef();
    g_MbnDeviceServicesContext.Adopt(&context_);
    bInterfaceConnected = 1;
  }
  void TearDown() override {
    service_.Join();
    DisconnectInterface();
    ServiceFixture::TearDown();
  }
  FakeDeviceService service_;
  FakeContext context_{service_};
};

TEST_F(AnswerBounds, TheTunnelTakesAnswersOfOneTo4094Bytes) {
  std::vector<wchar_t> out(4096, L'x');
  struct Case {
    std::string answer;
    HRESULT result;
    std::size_t textLength;  // of the converted answer; npos: buffer untouched
  };
  const std::vector<Case> cases = {
      {std::string(4094, 'a'), S_OK, 4094},
      {std::string(4095, 'a'), E_OUTOFMEMORY, std::string::npos},
      {std::string(), E_OUTOFMEMORY, std::string::npos},
      {"OK\r\n\r\n", S_OK, 6},                      // no zero byte: all six
      {std::string("OK\0junk", 7), S_OK, 2},         // ends at the first zero
  };
  for (const auto& c : cases) {
    service_.answer.assign(c.answer.begin(), c.answer.end());
    std::fill(out.begin(), out.end(), L'x');
    EXPECT_EQ(ARVEN_ATTUNNEL_MBIM_Extension(L"AT\r", out.data()), c.result) << c.answer.size();
    if (c.textLength == std::string::npos) {
      EXPECT_EQ(out[0], L'x');
    } else {
      EXPECT_EQ(std::wcslen(out.data()), c.textLength);
    }
  }
  EXPECT_TRUE(Logged("ARVEN_ATTUNNEL_MBIM_Extension: SetCommand ulResponseLength is INVILED: 4095\n"));
  EXPECT_TRUE(Logged("ARVEN_ATTUNNEL_MBIM_Extension: SetCommand ulResponseLength is INVILED: 0\n"));
}

TEST_F(AnswerBounds, TheTunnelPassesOnTheSetsPlainFailureCode) {
  // Without a device-services context SetCommand answers the positive code
  // 50: the tunnel returns it as it is, with no answer taken.
  service_.answer.assign({'O', 'K'});
  g_MbnDeviceServicesContext.Release();
  std::vector<wchar_t> out(4096, L'x');
  EXPECT_EQ(ARVEN_ATTUNNEL_MBIM_Extension(L"AT\r", out.data()), kMbnNotSupported);
  EXPECT_EQ(out[0], L'x');
  EXPECT_FALSE(Logged("ARVEN_ATTUNNEL_MBIM_Extension: SetCommand ulResponseLength is INVILED"));
}

TEST_F(AnswerBounds, TheSinkKeepsAtMost4096BytesOfALongAnswer) {
  service_.answer.assign(5000, 'z');
  BYTE out[4096];
  uint32_t length = 0;
  BYTE payload[4] = {};
  ClearMbimResponseLog();
  ASSERT_EQ(SetCommand(kSimInterfaceId, L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}", 1, 4, payload, &length, out, 3000),
            S_OK);
  EXPECT_EQ(length, 4096u);
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), std::string(4096, 'z'));
  // A query answer of 4095 bytes is outside what the commands take.
  service_.answer.assign(4095, 1);
  EXPECT_EQ(QUERY_ARVEN_MBIM_CID_SYSTEM_TIME(), E_OUTOFMEMORY);
  EXPECT_TRUE(Logged("QUERY_ARVEN_MBIM_CID_SYSTEM_TIME: QueryCommand ulResponseLength is INVILED: 4095\n"));
}

TEST_F(AnswerBounds, AQueryThatFailsCarriesNoBytes) {
  service_.answer.assign(10, 7);
  service_.status = static_cast<HRESULT>(0x80548202u);
  BYTE out[4096];
  std::memset(out, 0, sizeof out);
  uint32_t length = 55;
  EXPECT_EQ(static_cast<std::uint32_t>(QueryCommand(kSimInterfaceId, L"{4ADA4962-B988-46C3-87A7-97F20F994ABB}", 1, 0,
                                                    nullptr, &length, out, 3000)),
            0x80548202u);
  EXPECT_EQ(length, 55u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(static_cast<std::uint32_t>(g_MbnStatus.load()), 0x80548202u);
}

TEST_F(AnswerBounds, ACommandOfWideCharactersIsCutToThePayload) {
  service_.answer.assign({'O', 'K'});
  // 200 characters of three bytes each: 600 bytes, more than twice the
  // character count. The payload takes the first 512 bytes and no more.
  const std::wstring command(200, L'\u20AC');
  std::vector<wchar_t> out(4096);
  ASSERT_EQ(ARVEN_ATTUNNEL_MBIM_Extension(command.c_str(), out.data()), S_OK);
  ASSERT_EQ(service_.lastPayload.size(), 1024u);
  const std::string utf8 = win32::WideToUtf8(command);
  EXPECT_EQ(std::string(service_.lastPayload.begin(), service_.lastPayload.begin() + 512), utf8.substr(0, 512));
  EXPECT_TRUE(std::all_of(service_.lastPayload.begin() + 512, service_.lastPayload.end(), [](BYTE b) { return b == 0; }));
}

}  // namespace
