// Feeding replies to the TA-SAR page as the result pump does, reading back
// its slots, the requests it queued and the message boxes it showed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/ComThread_Process.h"
#include "module_info/moduleInfoTASAR.h"
#include "support/host_root.h"
#include "win32/display.h"
#include "win32/message_box.h"

namespace tasar_test {

inline CStringW Reply(std::initializer_list<const char*> lines, const char* result = "OK") {
  std::string text;
  for (const char* l : lines) text += std::string("\r\n") + l;
  if (lines.size() > 0) text += "\r\n";
  if (result) text += std::string("\r\n") + result + "\r\n";
  return CStringW(std::wstring(text.begin(), text.end()));
}

inline moduleInfoTASAR& Page() { return *moduleInfoTASAR::GetInstance(); }

inline void Feed(int index, const CStringW& response, const wchar_t* command = L"", int serial = 0) {
  CAtRequestItem item;
  item.m_nPageId = 111;
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  item.m_strResponse = response;
  item.m_nTrailingValue = serial;
  Page().OnATResponse(item);
}

inline std::vector<CAtRequestItem> TakeQueued() {
  std::vector<CAtRequestItem> out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) out.push_back(item);
  return out;
}

// "index command" of each queued request, the line end dropped.
inline std::vector<std::string> Queued() {
  std::vector<std::string> out;
  for (const CAtRequestItem& i : TakeQueued()) {
    std::string c = CStringA(i.m_strCommand).GetString();
    if (c.size() >= 2 && c.compare(c.size() - 2, 2, "\r\n") == 0) c.resize(c.size() - 2);
    out.push_back(std::to_string(i.m_nCmdIndex) + " " + c);
  }
  return out;
}

// The texts of the boxes shown since the journal was last read.
class Boxes {
 public:
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    std::ifstream in(win32::msgbox::JournalPath());
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
      if (n < seen_) continue;
      const std::size_t a = line.find('\t');
      const std::size_t b = line.find('\t', a + 1);
      out.push_back(line.substr(a + 1, b - a - 1));
    }
    seen_ += out.size();
    return out;
  }

 private:
  std::size_t seen_ = 0;
};

// A fresh host root, an empty queue and a page without regulation.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::display::UseHeadless();
    win32::msgbox::SetScriptedAnswers({});
    TakeQueued();
    Page().RunStepsForTest();
    boxes.Take();
    Page().SetLabelRegulationForTest(L"");
    Page().SetRegulationForTest(L"");
    for (auto* flag : {&g_bTasEnableSetPending, &g_bTasModeSetPending, &g_bTasOnActivatePending,
                       &g_bTasOffActivatePending})
      flag->store(false);
  }
  void TearDown() override {
    Page().RunStepsForTest();
    TakeQueued();
  }
  // Runs the handed-over steps, then gives the boxes they showed.
  std::vector<std::string> Shown() {
    Page().RunStepsForTest();
    return boxes.Take();
  }

  testing_support::ScopedHostRoot root;
  Boxes boxes;
};

}  // namespace tasar_test
