// moduleInfoMetaRf: the META RF page (page 114), drawn in
// "ModuleInfo_LTE_RF". In META mode it starts and stops continuous RX and
// forced push TX and reads and writes the LTE and NR APT profiles through
// the META library. Each action reads and checks its controls on the UI
// thread, runs its library calls on the page's worker (the page's buttons
// and combos are disabled meanwhile) and shows its results on the UI thread
// when they are done. The combo cascades run on the UI thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "mfc/cstring.h"
#include "module_info/meta_rf/MetaRfTables.h"
#include "module_info/meta_rf/MetaRfWorker.h"
#include "module_info/meta_rf/MultiRatAptProfile.h"
#include "orvessa/PageObject.h"

// Set by an APT band selection just before it selects a route or bandwidth
// entry: the "itemselect" that follows clears it instead of reading.
extern int g_bLteAptSelectPending;
extern int g_bNrAptSelectPending;

class moduleInfoMetaRf : public CPageObject {
 public:
  static moduleInfoMetaRf* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);

  // Continuous RX and push TX cascades, and the group choice.
  void OnRxBandSelected();
  void OnRouteTypeSelected();
  void FillCompRoutes(const CStringW& bandNumber);
  void FillCalTypes();
  void OnTxBandSelected();
  void FillTxBandwidths(const CStringW& band);
  void OnTxBandwidthSelected();
  void OnFunctionSelected();
  void OnRatSelected();

  // Actions.
  void StartContinuousRx();
  void StartPushTx();
  void StopContinuousRx();
  void StopPushTx();
  void OnLteAptBandSelected();
  void OnNrAptBandSelected();
  void ReadLteApt();
  void ReadNrApt();
  void OnLteAptReadClicked();
  void OnNrAptReadClicked();
  void WriteLteApt();
  void WriteNrApt();

  // True while an action's library calls run; WaitForAction returns when
  // none does (leaving META mode waits so).
  bool ActionRunning() const { return m_worker.Busy(); }
  void WaitForAction() { m_worker.WaitIdle(); }

  CMultiRatAptProfileV7& NrProfile() { return m_nrProfile; }
  CMultiRatAptProfileV7& LteProfile() { return m_lteProfile; }

  // The APT group's controls, tables, flag and profile.
  struct AptGroup {
    const wchar_t* band;
    const wchar_t* route;
    const wchar_t* bandwidth;
    const wchar_t* modes[3];
    const MetaNumberMap& (*numbers)();
    const MetaTextMap& (*routes)();
    const MetaTextMap& (*bandwidths)();
    int* pending;
    CMultiRatAptProfileV7* profile;
  };

 private:
  moduleInfoMetaRf();

  // Receives the results posted by the worker, on the UI thread.
  struct ResultSink : DuiLib::INotifyUI {
    moduleInfoMetaRf* page = nullptr;
    void Notify(DuiLib::TNotifyUI& msg) override;
  };

  CCst_ComboUI* Combo(const wchar_t* name) const;
  CStringW TextOf(const wchar_t* name) const;
  int SelectedIndex(const wchar_t* name) const;
  void FillCombo(const wchar_t* name, const CStringW& value);
  void FillCombo(const wchar_t* name, const CStringArray& texts);
  void SelectFirst(const wchar_t* name);
  void Empty(const wchar_t* name);
  void SetEnabled(const wchar_t* name, bool enabled);
  void SetVisible(const wchar_t* name, bool visible);
  CStringW RxBandNumber() const;
  void ApplyDuplexRule(const CStringW& text);
  void ShowGroup(const wchar_t* shown);

  // Runs the work on the worker with the page's controls disabled; false
  // when another action still runs.
  bool RunAction(MetaRfWorker::Work work);
  void PostToUi(MetaRfWorker::Apply apply);
  void DrainResults();

  void OnAptBandSelected(AptGroup& g);
  void ReadApt(AptGroup& g);
  void OnAptReadClicked(AptGroup& g);
  void WriteApt(AptGroup& g);

  CMultiRatAptProfileV7 m_nrProfile{1};
  CMultiRatAptProfileV7 m_lteProfile{0};
  AptGroup m_lteGroup;
  AptGroup m_nrGroup;
  ResultSink m_sink;
  std::mutex m_resultsLock;
  std::deque<MetaRfWorker::Apply> m_results;
  // The controls' enabled states while an action runs (UI thread).
  std::vector<std::pair<DuiLib::CControlUI*, bool>> m_disabled;
  MetaRfWorker m_worker;
};
