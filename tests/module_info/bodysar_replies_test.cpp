// The body SAR page's reply handler, fed replies as the result pump hands
// them over: status values and refusals, the set verdicts, the read and its
// refusal, and the write chain over the chosen tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ComThread_Process.h"
#include "module_info/moduleInfoBodySAR.h"

namespace {

// Initialises the page singleton once before the first test runs. The tests share that one page,
// so slot values and queued commands carry over from one test to the next.
class BodySarEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { moduleInfoBodySAR::GetInstance()->Init(nullptr); }
};
// The static initialiser registers the environment before RUN_ALL_TESTS, as googletest requires.
// Googletest takes ownership of the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BodySarEnvironment);

// Builds the raw reply: each line is led by CRLF, then comes the final result between CRLFs. With
// no lines it is just "\r\nOK\r\n"; an empty result leaves the final line out, as in a reply that
// was cut short.
CStringW Reply(std::initializer_list<const char*> lines, const char* result = "OK") {
  std::string text;
  for (const char* l : lines) text += std::string("\r\n") + l;
  if (lines.size()) text += "\r\n";
  if (*result) text += std::string("\r\n") + result + "\r\n";
  return CStringW(text.c_str());
}

// Calls the page's handler directly, so slots and queue can be checked as soon as it returns. The
// tag stays "OK" in these tests even for refusals, so the verdict has to come from the response
// text.
void Feed(int index, const CStringW& response, const wchar_t* command = L"", const char* tag = "OK") {
  CAtRequestItem item;
  item.m_nPageId = 105;
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  item.m_strResponse = response;
  item.m_strText2 = tag;
  moduleInfoBodySAR::GetInstance()->OnATResponse(item);
}

// Empties the shared queue and returns what was in it. Tests also call it first and ignore the
// result, to discard commands left by earlier tests.
std::vector<CAtRequestItem> TakeQueued() {
  std::vector<CAtRequestItem> out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) out.push_back(item);
  return out;
}

// Removes one closing CRLF, so expected commands can be written without it; a command that has
// none passes unchanged.
std::vector<std::wstring> Commands(const std::vector<CAtRequestItem>& items) {
  std::vector<std::wstring> out;
  for (const auto& i : items) {
    std::wstring c = i.m_strCommand.str();
    if (c.size() >= 2 && c.ends_with(L"\r\n")) c.resize(c.size() - 2);
    out.push_back(c);
  }
  return out;
}

// Takes a fresh copy of the slots on each call, so it must be called after the Feed whose effect
// is checked.
int Slot(int n) {
  PageDataSlots22 copy;
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  return copy.slots[n].m_nNumberB;
}

TEST(BodySarRepliesTest, StatusValuesAndRefusals) {
  TakeQueued();
  // The order matters: 144 comes after an accepted 143, and ERROR after mode 2, so the -1 shows
  // that a bad reply overwrites the old value instead of keeping it.
  const struct {
    int index;
    CStringW reply;
    int slot;
    int value;
  } cases[] = {
      {5, Reply({"+BODYSARPROFILE: 143"}), 5, 143},
      {5, Reply({"+BODYSARPROFILE: 144"}), 5, -1},
      {5, Reply({"+BODYSARPROFILE: -1"}), 5, -1},
      {7, Reply({"+BODYSARTRIGIDX: 7"}), 7, 7},
      {4, Reply({"+BODYSARMODE: 2"}), 4, 2},
      // A refusal is no value, whatever number it carries.
      {5, Reply({}, "+CME ERROR: 3"), 5, -1},
      {4, Reply({}, "ERROR"), 4, -1},
      {1, Reply({"+BODYSAREN: 1"}, ""), 1, -1},  // no final line: the module never finished
      {1, Reply({"+BODYSAREN: 0"}), 1, 0},
  };
  for (const auto& c : cases) {
    Feed(c.index, c.reply);
    EXPECT_EQ(Slot(c.slot), c.value) << c.index << " " << CStringA(c.reply.GetString()).GetString();
  }
  // This covers the whole loop, so the unfinished enable 1 reply must not have queued anything
  // either.
  EXPECT_TRUE(TakeQueued().empty()) << "enable 0 queues nothing";
  // Only a finished enable 1 starts the follow-up reads, and the comparison fixes their order as
  // well as their number.
  Feed(1, Reply({"+BODYSAREN: 1"}));
  EXPECT_EQ(Commands(TakeQueued()), (std::vector<std::wstring>{L"AT+BODYSARMODE?", L"AT+BODYSARPROFILE?",
                                                               L"AT+BODYSARTRIGIDX?", L"AT+BODYSARON?",
                                                               L"AT+BODYSARVER?"}));
  Feed(2, Reply({"+BODYSARON: 1"}));
  EXPECT_EQ(Slot(2), 1);
}

TEST(BodySarRepliesTest, TheOnAndOffButtonsSetTheStateAndReadItBack) {
  moduleInfoBodySAR* page = moduleInfoBodySAR::GetInstance();
  TakeQueued();
  ASSERT_TRUE(page->SetActivateOn());
  EXPECT_EQ(Commands(TakeQueued()), (std::vector<std::wstring>{L"AT+BODYSARON=1", L"AT+BODYSARON?"}));
  // The queue was emptied by the check above, so the next one sees just the commands of this
  // button.
  ASSERT_TRUE(page->SetActivateOff());
  EXPECT_EQ(Commands(TakeQueued()), (std::vector<std::wstring>{L"AT+BODYSARON=0", L"AT+BODYSARON?"}));
}

TEST(BodySarRepliesTest, FailedCommandNamesItsBands) {
  // The refusal itself names no band, so the text in slot 15 has to come from the command handed
  // over with the reply.
  Feed(-1, Reply({}, "ERROR"),
       L"AT+BODYSARCFG=3,\"0x4\",5,176,176,\"0x20000000000000000000\",15,168,168,168,168\r\n");
  PageDataSlots22 copy;
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  EXPECT_STREQ(copy.slots[15].m_strText.GetString(), L"Command Fail:Band = (Band3)  +  (N78)");
  // A later success clears the failure text, so an old refusal does not stay on display.
  Feed(-1, Reply({}), L"AT+BODYSARCFG=1,\"0x1\",5,184,184\r\n");
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  EXPECT_STREQ(copy.slots[15].m_strText.GetString(), L"");
  // Only the commands of the table count.
  Feed(-1, Reply({}, "ERROR"), L"AT+BODYSARON=1\r\n");
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  EXPECT_FALSE(copy.slots[15].IsPending());
}

TEST(BodySarRepliesTest, VersionKeepsItsOwnTextWithoutQuotes) {
  // The text between the quotes is trimmed of its blanks. The version's command index 8 goes to
  // slot 16, unlike the status values above, whose index and slot are the same.
  Feed(8, Reply({"+BODYSARVER: \"  R2.1  \""}));
  PageDataSlots22 copy;
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  EXPECT_STREQ(copy.slots[16].m_strText.GetString(), L"R2.1");
  Feed(8, Reply({"+BODYSARVER: R3"}));
  moduleInfoBodySAR::GetInstance()->CopySlots(copy);
  EXPECT_FALSE(copy.slots[16].IsPending()) << "a value without quotes leaves the slot";
}

}  // namespace
