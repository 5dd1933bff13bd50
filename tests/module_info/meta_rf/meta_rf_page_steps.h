// What the META RF page's workbench tests share: the workbench connected to
// the simulated module in META mode with page 114 shown, the page's combos
// and edits as a user sets them, the boxes the user was shown, and the
// module's call log.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/workbench_harness.h"
#include "metacore/MetaCore.h"
#include "module_info/meta_rf/MetaRfLog.h"
#include "module_info/meta_rf/moduleInfoMetaRf.h"
#include "orvessa/ModuleTransports.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"
#include "win32/display.h"
#include "win32/message_box.h"

namespace meta_rf_steps {

using namespace workbench_test;

inline CCst_ComboUI* ComboOf(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
}

inline std::vector<std::wstring> Items(Workbench& wb, const wchar_t* name) {
  std::vector<std::wstring> items;
  if (CCst_ComboUI* c = ComboOf(wb, name))
    for (int i = 0; i < c->GetCount(); ++i) items.push_back(c->GetItemAt(i)->GetText().str());
  return items;
}

inline int Selected(Workbench& wb, const wchar_t* name) {
  CCst_ComboUI* c = ComboOf(wb, name);
  return c ? c->GetCurSel() : -2;
}

// Selects the entry with the text, as a user's choice does ("itemselect").
inline bool Choose(Workbench& wb, const wchar_t* name, const std::wstring& text) {
  CCst_ComboUI* c = ComboOf(wb, name);
  if (!c) return false;
  for (int i = 0; i < c->GetCount(); ++i)
    if (c->GetItemAt(i)->GetText().str() == text) return c->SelectItem(i);
  return false;
}

inline bool ChooseIndex(Workbench& wb, const wchar_t* name, int index) {
  CCst_ComboUI* c = ComboOf(wb, name);
  return c && c->SelectItem(index);
}

inline void SetText(Workbench& wb, const wchar_t* name, const std::wstring& text) {
  if (DuiLib::CControlUI* c = wb.Find(name)) c->SetText(text.c_str());
}

inline bool Visible(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsVisible();
}

inline bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

// The texts of the boxes shown so far (line ends as "\n"), in order.
class Boxes {
 public:
  std::vector<std::string> New() {
    std::vector<std::string> all;
    std::ifstream in(win32::msgbox::JournalPath());
    for (std::string line; std::getline(in, line);) {
      const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
      if (a != std::string::npos && b != std::string::npos) all.push_back(line.substr(a + 1, b - a - 1));
    }
    const std::size_t from = std::min(seen_, all.size());
    seen_ = all.size();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  }

 private:
  std::size_t seen_ = 0;
};

// The module's calls with their key arguments.
inline std::vector<std::string> Calls(sim::SimProcess& sim) {
  const std::string reply = sim.Order("show meta");
  std::vector<std::string> calls;
  const std::size_t from = reply.find("calls: "), to = reply.find(" | pushtx");
  if (from == std::string::npos || to == std::string::npos) return calls;
  std::string list = reply.substr(from + 7, to - from - 7) + "; ";
  for (std::size_t at; (at = list.find("; ")) != std::string::npos; list.erase(0, at + 2)) calls.push_back(list.substr(0, at));
  return calls;
}

inline int CountOf(const std::vector<std::string>& calls, const std::string& ordinal) {
  int n = 0;
  for (const std::string& c : calls) n += c.rfind(ordinal + " ", 0) == 0 || c == ordinal;
  return n;
}

// The part of "show meta" about one test record ("pushtx ..." or "contrx ...").
inline std::string Record(sim::SimProcess& sim, const std::string& which) {
  const std::string reply = sim.Order("show meta");
  const std::size_t at = reply.find("| " + which);
  if (at == std::string::npos) return {};
  const std::size_t end = reply.find(" |", at + 2);
  return reply.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
}

// Picks the connection list's entry holding `part`, as a user does.
inline bool PickConnection(Workbench& wb, const wchar_t* part) {
  DuiLib::CControlUI* c = wb.Find(L"0_1_ConnectMode_CB");
  auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
  if (!combo) return false;
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (std::wstring(combo->GetItemAt(i)->GetText().str()).find(part) == std::wstring::npos) continue;
    combo->SelectItem(-1);
    combo->SelectItem(i);
    return true;
  }
  return false;
}

inline void Shot(Workbench& wb, const std::string& name) {
  const std::string path = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "meta_rf_" + name);
  EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, path)) << path;
}

// The module on its AT port, the library beside the program, the workbench.
class MetaRfPage : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::SimProcess>(testing_support::AtPortModule(root_.path()));
    const auto folder = MakeProgramFolder(root_.path());
    std::filesystem::create_symlink(METACORE_LIBRARY, folder / std::filesystem::path(METACORE_LIBRARY).filename());
    ResetRfCapabilityCaches();
  }

  // Steps: connected at start, META mode entered, page 114 shown.
  void EnterMetaAndOpen(Workbench& wb) {
    wb.Then("connected at start", [&wb] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
    wb.Then("the META entry", [&wb] { return PickConnection(wb, L"META"); });
    wb.Then("in META mode", [] { return g_bMetaConnected.load() == 1; }, 10s);
    Open(wb);
  }
  void Open(Workbench& wb) {
    wb.Then("open page 114", [&wb] { return wb.Click(L"opt_ModuleInfo_LTE_RF"); }, 10s);
    wb.Then("page 114 current", [&wb] { return wb.frame().CurrentPageId() == 114; }, 10s);
  }
  // Waits until the page's action has ended and its results are applied.
  void Settle(Workbench& wb, const char* what, std::chrono::milliseconds bound = 15s) {
    wb.Then(std::string("done: ") + what, [] {
      moduleInfoMetaRf* page = moduleInfoMetaRf::GetInstance();
      return !page->ActionRunning() && page->FindControl(L"1_14_RAT_CHOOSE_CB")->IsEnabled();
    }, bound);
  }
  // Waits until the box with exactly this text has been shown (the journal
  // writes line ends as "\\n").
  void ExpectBox(Workbench& wb, const std::string& text, std::chrono::milliseconds bound = 15s) {
    wb.Then("box: " + text, [this, text] {
      for (const std::string& b : boxes_.New()) pending_.push_back(b);
      auto it = std::find(pending_.begin(), pending_.end(), text);
      if (it == pending_.end()) return false;
      pending_.erase(pending_.begin(), it + 1);
      return true;
    }, bound);
  }
  void Close(Workbench& wb) {
    wb.Then("the close button", [&wb] { return wb.Click(L"closebtn"); });
  }

  testing_support::ScopedHostRoot root_;
  std::unique_ptr<sim::SimProcess> sim_;
  Boxes boxes_;
  std::vector<std::string> pending_;
};

}  // namespace meta_rf_steps
