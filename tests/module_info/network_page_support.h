// Feeding replies to the network page as the result pump does, and reading
// back its slots and the requests it queued.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/ComThread_Process.h"
#include "module_info/moduleInfoRAT.h"

namespace network_test {

// A reply as the module frames it: the information lines, then the result.
inline CStringW Reply(std::initializer_list<const char*> lines, const char* result = "OK") {
  std::string text;
  if (lines.size() > 0) {
    text = "\r\n";
    bool first = true;
    for (const char* l : lines) {
      if (!first) text += "\r\n";
      text += l;
      first = false;
    }
    text += "\r\n";
  }
  text += std::string("\r\n") + result + "\r\n";
  return CStringW(std::wstring(text.begin(), text.end()));
}

inline void Feed(int index, const CStringW& response, const wchar_t* command = L"") {
  CAtRequestItem item;
  item.m_nPageId = 102;
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  item.m_strResponse = response;
  moduleInfoRAT::GetInstance()->OnATResponse(item);
}

inline std::wstring Text(int slot) { return moduleInfoRAT::GetInstance()->SlotCopy(slot).m_strText.str(); }
inline int Number(int slot) { return moduleInfoRAT::GetInstance()->SlotCopy(slot).m_nNumberA; }
inline std::vector<std::wstring> List(int slot) {
  std::vector<std::wstring> out;
  for (const CStringW& s : moduleInfoRAT::GetInstance()->SlotCopy(slot).m_arrTexts) out.push_back(s.str());
  return out;
}

// Takes every request queued on the main AT queue, in order.
inline std::vector<CAtRequestItem> TakeQueued() {
  std::vector<CAtRequestItem> out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) out.push_back(item);
  return out;
}

inline std::vector<std::wstring> Commands(const std::vector<CAtRequestItem>& items) {
  std::vector<std::wstring> out;
  for (const auto& i : items) out.push_back(i.m_strCommand.str());
  return out;
}

// Sets the RAT mode and the PS state the signal report reads.
inline void SetRatAndPs(const char* gtact, const char* cgreg) {
  Feed(15, Reply({gtact}));
  Feed(4, Reply({cgreg}));
}

}  // namespace network_test
