// The command engine against the simulated module over its ptys: connecting
// by the AT port's friendly name, replies routed to the dispatcher, replies
// in chunks gathered whole, the GNSS port's replies and NMEA data, and the
// stop sequence.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/PortDiscovery.h"
#include "app/TextTools.h"
#include "sim_engine_test.h"

namespace {

using namespace app_test;

class EngineSimTest : public SimEngineTest {};

// The reply's final result line ends it.
bool EndsWithOk(const CStringW& response) { return response.str().ends_with(L"\r\nOK\r\n"); }

TEST_F(EngineSimTest, ConnectsToTheAtPortAndRoutesEachReplyBackInOrder) {
  ASSERT_TRUE(run.engine().ConnectCom(0));
  EXPECT_FALSE(run.engine().IsComIdle());
  EXPECT_EQ(run.engine().AtPort().m_nPortNr, static_cast<UINT>(simulator.port("AT").comNumber));

  run.SendConsole(L"ATE0", 1);
  const wchar_t* identity[] = {L"AT+CGMI?", L"AT+CGMM?", L"AT+CGMR?", L"AT+CGSN?"};
  for (const wchar_t* command : identity) run.SendConsole(command);

  auto echoOff = owner.NextConsoleReply(3s);
  ASSERT_TRUE(echoOff);
  EXPECT_EQ(echoOff->m_strCommand, L"ATE0\r\n\r\n");  // queued once, finished once
  EXPECT_EQ(echoOff->m_strResponse, L"\r\nOK\r\n");  // the module's echo of the command is not part of it

  const wchar_t* prefixes[] = {L"+CGMI: \"", L"+CGMM: \"KT590\"", L"+CGMR: \"", L"+CGSN: \""};
  for (int i = 0; i < 4; ++i) {
    auto reply = owner.NextConsoleReply(3s);
    ASSERT_TRUE(reply) << "no reply to command " << i;
    EXPECT_EQ(reply->m_strCommand, CStringW(identity[i]) + L"\r\n\r\n");
    EXPECT_EQ(reply->m_strResponse.Find(prefixes[i]), 2) << reply->m_strResponse.str().size();
    EXPECT_TRUE(EndsWithOk(reply->m_strResponse));
  }
  EXPECT_EQ(owner.LostCount(), 0u);
}

TEST_F(EngineSimTest, AReplyInChunksIsGatheredWholeEvenWithOkInsideItsValue) {
  ASSERT_EQ(simulator.Order("set firmware KT590_BOOK_ok_ERROR_v2"), "ok");
  ASSERT_NO_FATAL_FAILURE(ConnectWithEchoOff());
  ASSERT_EQ(simulator.Order("chunks at 4"), "ok");

  run.SendConsole(L"AT+CGMR?");
  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse, L"\r\n+CGMR: \"KT590_BOOK_ok_ERROR_v2\"\r\n\r\nOK\r\n");

  // The page's verdict comes from the final result line alone.
  CStringArray codes, lines, fields, quoted;
  CTextTools* tools = CTextTools::GetInstance();
  tools->ParseAtReply(tools->WideToAnsi(reply->m_strResponse), codes, lines, fields, quoted);
  ASSERT_EQ(codes.GetCount(), 1);
  EXPECT_EQ(codes[0], L"OK");
  ASSERT_EQ(quoted.GetCount(), 1);
  EXPECT_EQ(quoted[0], L"KT590_BOOK_ok_ERROR_v2");
}

// Stands for the GNSS information page: records what the NMEA worker hands it.
class RecordingNmeaPage : public INmeaFixReceiver {
 public:
  void UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) override {
    std::lock_guard<std::mutex> lock(mu);
    texts.push_back(text.str());
    satellitesInView.push_back(fix.satellitesListed);
    timeSeen.push_back(fix.hour >= 0 && fix.second >= 0 && (fix.hour | fix.minute | fix.second) != 0);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mu);
    return texts.size();
  }
  std::mutex mu;
  std::vector<std::string> texts;
  std::vector<int> satellitesInView;
  std::vector<bool> timeSeen;
};

TEST_F(EngineSimTest, TheGnssPortSplitsRepliesFromNmeaAndTheParsedFixReachesThePage) {
  int gnssCom = 0;
  ASSERT_EQ(SearchCommPort(L"GNSS", &gnssCom), 1);
  EXPECT_EQ(gnssCom, simulator.port("GNSS").comNumber);
  ComThread_Process& engine = run.engine();
  ASSERT_EQ(engine.OpenPort(gnssCom, engine.WorkerThreadId(ComThread_Process::kGnssPortWorker), engine.GnssPort()), 1);

  // The receiver fixes at once after its power-on, so every chunk holds a time.
  ASSERT_EQ(simulator.Order("gnss ttff 0 0 0"), "ok");
  RecordingNmeaPage page;
  CAtResultDispatcher::GetInstance()->SetCurrentPageId(kGnssInfoPageId);
  engine.SetNmeaFixReceiver(&page);

  CAtRequestItem power;
  power.m_nPageId = kAtConsolePageId;
  power.m_strCommand = L"AT+GTGPSPOWER=1";
  engine.GnssPortQueue().Push(power, 0);

  auto reply = owner.NextConsoleReply(3s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->m_strResponse.Find(L"OK\r\n") >= 0, true) << "reply: " << reply->m_strResponse.GetLength();
  EXPECT_EQ(reply->m_strResponse.Find(L"+ELCS"), -1);

  const auto deadline = Clock::now() + 5s;
  while (page.Count() < 1 && Clock::now() < deadline) Sleep(20);
  // The workers end before the page does.
  ASSERT_TRUE(run.Stop());
  engine.SetNmeaFixReceiver(nullptr);
  CAtResultDispatcher::GetInstance()->SetCurrentPageId(0);

  std::lock_guard<std::mutex> lock(page.mu);
  ASSERT_GE(page.texts.size(), 1u);
  for (std::size_t i = 0; i < page.texts.size(); ++i) {
    const std::string& text = page.texts[i];
    EXPECT_EQ(text.rfind("+ELCS: $", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos) << "each line ends in LF alone";
    EXPECT_TRUE(page.timeSeen[i]) << "the parser decoded the chunk";
  }
}

TEST_F(EngineSimTest, TheStopSequenceEndsEveryWorkerWithinItsBound) {
  ASSERT_TRUE(run.engine().ConnectCom(0));
  int gnssCom = 0;
  ASSERT_EQ(SearchCommPort(L"GNSS", &gnssCom), 1);
  ComThread_Process& engine = run.engine();
  ASSERT_EQ(engine.OpenPort(gnssCom, engine.WorkerThreadId(ComThread_Process::kGnssPortWorker), engine.GnssPort()), 1);
  // A command in flight while the stop comes.
  ASSERT_EQ(simulator.Order("delay at 2000"), "ok");
  run.SendConsole(L"AT+CGMI?");
  Sleep(100);

  const auto start = Clock::now();
  ASSERT_TRUE(run.Stop());
  EXPECT_LT(Clock::now() - start, 1500ms);
  EXPECT_FALSE(engine.AtPort().IsOpen());
  EXPECT_FALSE(engine.GnssPort().IsOpen());
  EXPECT_EQ(engine.MainAtQueue().GetCount(), 0);
}

}  // namespace
