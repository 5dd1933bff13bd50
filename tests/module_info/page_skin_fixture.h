// A page's skin file built through the workbench's control factory into a
// paint manager without a window, on the headless display, in a fresh host
// root whose program folder is C:\Orvessa; with the requests the page queued
// and the message boxes it showed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ComThread_Process.h"
#include "duilib/UIlib.h"
#include "orvessa/ControlFactory.h"
#include "support/host_root.h"
#include "win32/display.h"
#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/text.h"

namespace page_test {

using Requests = std::vector<std::pair<int, std::wstring>>;  // command index, command without its line end

inline Requests TakeQueued() {
  Requests out;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) {
    std::wstring c = item.m_strCommand.str();
    if (c.size() >= 2 && c.compare(c.size() - 2, 2, L"\r\n") == 0) c.resize(c.size() - 2);
    out.emplace_back(item.m_nCmdIndex, c);
  }
  return out;
}

// A reply as the module frames it: the information lines, then the result.
inline CStringW Reply(std::initializer_list<const char*> lines, const char* result = "OK") {
  std::string text;
  for (const char* l : lines) text += std::string("\r\n") + l;
  if (lines.size() > 0) text += "\r\n";
  text += std::string("\r\n") + result + "\r\n";
  return CStringW(std::wstring(text.begin(), text.end()));
}

inline CAtRequestItem Item(int pageId, int index, const CStringW& response) {
  CAtRequestItem item;
  item.m_nPageId = pageId;
  item.m_nCmdIndex = index;
  item.m_strResponse = response;
  return item;
}

struct FactoryCallback : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateWorkbenchControl(pstrClass); }
};

class PageSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::display::UseHeadless();
    ::setenv(win32::msgbox::kJournalVariable, (root_.path() / "boxes.txt").c_str(), 1);
    programFolder_ = root_.path() / "C" / "Orvessa";
    std::filesystem::create_directories(programFolder_);
    ::setenv(win32::host::kProgramDirVariable, programFolder_.c_str(), 1);
    ComThread_Process::GetInstance()->MainAtQueue().Clear();
  }
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }

  // Builds the page skin (a file of skin/xml/pages, or a text of its own)
  // inside a window that has the skin's fonts, defaults and styles.
  DuiLib::CPaintManagerUI* BuildFile(const std::string& page) {
    std::ifstream in(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin" / "xml" / "pages" / page);
    std::stringstream s;
    s << in.rdbuf();
    return Build(s.str());
  }
  DuiLib::CPaintManagerUI* Build(std::string xml) {
    if (const std::size_t decl = xml.find("?>"); decl != std::string::npos) xml.erase(0, decl + 2);
    std::string styles;
    std::ifstream skin(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin" / "xml" / "duilib.xml");
    for (std::string line; std::getline(skin, line);)
      if (line.find("<Style ") != std::string::npos || line.find("<Font ") != std::string::npos ||
          line.find("<Default ") != std::string::npos)
        styles += line + "\n";
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Window>" + styles + xml + "</Window>";
    pm_ = std::make_unique<DuiLib::CPaintManagerUI>();
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* root = builder.Create(win32::Utf8ToWide(xml).c_str(), nullptr, &factory_, pm_.get());
    EXPECT_NE(root, nullptr);
    pm_->AttachDialog(root);
    pm_->SetInitSize(1600, 2000);
    pm_->UpdateLayout();
    return pm_.get();
  }
  DuiLib::CControlUI* Find(const wchar_t* name) { return pm_->FindControl(name); }
  void SetText(const wchar_t* name, const wchar_t* text) {
    DuiLib::CControlUI* c = Find(name);
    ASSERT_NE(c, nullptr) << win32::WideToUtf8(name);
    c->SetText(text);
  }
  std::wstring Text(const wchar_t* name) {
    DuiLib::CControlUI* c = Find(name);
    return c ? c->GetText().str() : L"<none>";
  }
  void Click(const wchar_t* name) {
    DuiLib::TNotifyUI msg{};
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = Find(name);
    ASSERT_NE(msg.pSender, nullptr) << win32::WideToUtf8(name);
    notify_(msg);
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> TakeBoxes() {
    std::vector<std::string> out;
    std::ifstream in(win32::msgbox::JournalPath());
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
      if (i < boxesSeen_) continue;
      ++boxesSeen_;
      const std::size_t a = line.find('\t');
      const std::size_t b = line.find('\t', a + 1);
      out.push_back(line.substr(a + 1, b - a - 1));
    }
    return out;
  }

  testing_support::ScopedHostRoot root_;
  std::filesystem::path programFolder_;
  FactoryCallback factory_;
  std::unique_ptr<DuiLib::CPaintManagerUI> pm_;
  std::function<void(DuiLib::TNotifyUI&)> notify_;
  int boxesSeen_ = 0;
};

}  // namespace page_test
