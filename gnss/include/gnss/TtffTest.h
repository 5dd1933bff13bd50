// The TTFF test of the GNSS information page: each cycle switches the
// receiver off, deletes the aiding data of the chosen start mode (cold, warm,
// hot) and switches it on; it then waits for the displayed position to
// vanish, times how long the page takes to show one again, and adds one
// result row. It runs on the UI thread, driven by the page's click and its
// timers 20300 (new fix), 20301 (scroll) and 20302 (old fix gone), and judges
// fix and no fix from the detail list's Longitude and Latitude values.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

class CPageObject;

class TtffTest {
 public:
  static constexpr UINT kTimerNewFix = 20300;
  static constexpr UINT kTimerScroll = 20301;
  static constexpr UINT kTimerOldFix = 20302;
  static constexpr DWORD kOldFixGuardMs = 10000;

  explicit TtffTest(CPageObject& page) : m_page(page) {}

  // A click on "2_2_Start_TTFF_Test_BT": starts or stops the test.
  void OnStartStop();
  // A tick of one of the three timers; false for any other id.
  bool OnTimer(UINT id);
  bool Running() const { return m_running; }

  // True when both texts hold a digit other than 0 (a position is shown).
  static bool IsPosition(const std::wstring& longitude, const std::wstring& latitude);
  // True when more than `limitMs` passed since `start` (unsigned ticks); a
  // tick count below the start (the counter wrapped) restarts the span.
  static bool TickLimitPassed(DWORD limitMs, DWORD& start);

 private:
  bool CheckParameters();
  void StartCycle();
  void Stop();
  void FinishCycle();
  bool HasDisplayedFix(std::wstring& longitude, std::wstring& latitude);
  DWORD TimeoutMs();
  int RemainingLoops();
  void AddResultRow();
  void SetControlsEnabled(bool enabled);
  void SetTimer(UINT id, UINT ms);
  void KillTimer(UINT id);

  CPageObject& m_page;
  bool m_running = false;
  DWORD m_cycleStart = 0;
  DWORD m_ttffStart = 0;
  std::vector<std::wstring> m_results;
};
