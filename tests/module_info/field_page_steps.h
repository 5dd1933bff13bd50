// Steps the field pages' workbench tests share: opening a page by its menu
// option, waiting for a control's text, the page's picture and the commands
// the simulated module received.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "app/workbench_harness.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"

namespace field_page_steps {

using namespace workbench_test;

// The commands the module received, as "log at" lists them (all of them, in
// order): New gives those since its last call.
class CommandLog {
 public:
  explicit CommandLog(sim::SimProcess& sim) : sim_(sim) {}
  std::vector<std::string> New() {
    const std::vector<std::string> commands = testing_support::SimLog(sim_);
    const std::size_t from = std::min(seen_, commands.size());
    seen_ = commands.size();
    return std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(from), commands.end());
  }

 private:
  sim::SimProcess& sim_;
  std::size_t seen_ = 0;
};

inline std::wstring Framed(const std::wstring& lines) { return L"\r\n" + lines + L"\r\n\r\nOK\r\n"; }

inline bool IsChecked(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  return option && option->IsSelected();
}

inline void Shot(Workbench& wb, int pageId) {
  const std::string path = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "field_page_" + std::to_string(pageId));
  EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, path)) << path;
}

// Opens a page by its menu option and waits until it is current.
inline void Open(Workbench& wb, const wchar_t* option, int pageId) {
  wb.Then("open page " + std::to_string(pageId), [&wb, option] { return wb.Click(option); }, 10s);
  wb.Then("page " + std::to_string(pageId) + " current", [&wb, pageId] { return wb.frame().CurrentPageId() == pageId; }, 10s);
}

inline void WaitText(Workbench& wb, const wchar_t* name, std::wstring text) {
  std::string what(name, name + std::wcslen(name));
  wb.Then(what, [&wb, name, text] { return wb.Text(name) == text; }, 15s);
}

}  // namespace field_page_steps
