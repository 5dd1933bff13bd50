// QV_AT_Sender: the floating AT console. The user types a command (Return
// sends it) or clicks one of up to 12 history entries; the panel raises
// "CST_DUIMES_SEND_AT" with a heap copy of the command, which the main window
// queues for the module, and shows the reply the main window hands back.
// The history starts from ".\AT_List.ini" ("{...}" entries, newest first)
// and then lives only in the panel's buttons.
#pragma once

#include "controls/CCst_DragLayerUI.h"

class QV_AT_Sender : public CCst_DragLayerUI {
 public:
  static constexpr int kHistorySize = 12;

  QV_AT_Sender();
  ~QV_AT_Sender() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Replaces the response view's text with the reply, a bare carriage return
  // getting its line feed. A null reply changes nothing.
  void ShowResponse(const wchar_t* reply);
  // Puts a typed command on top of the history, unless it is there already
  // in any case.
  void AddToHistory(const DuiLib::CDuiString& command);
  // Fills the history buttons from the history file; a missing file leaves
  // the history empty.
  void LoadHistory();

  // The commands of the shown history buttons, top to bottom.
  std::vector<std::wstring> History() const;
  DuiLib::CEditUI* CommandEdit() const { return m_pCommandEdit; }
  DuiLib::CRichEditUI* ResponseView() const { return m_pResponseView; }
  DuiLib::CButtonUI* HistoryButton(int i) const { return m_pHistory[i]; }

 private:
  void InitFrame();
  void InitRowsAndHistory();
  void InitChildren();
  // Event hook of the close and history buttons: the panel sees their events
  // first, then the button handles them as usual.
  bool OnChildEvent(void* param);
  void Send(const DuiLib::CDuiString& command);
  void SetEntry(int i, const DuiLib::CDuiString& command);
  void Set(DuiLib::CControlUI* control, const wchar_t* name, const wchar_t* value);

  DuiLib::CDuiString m_sAttrName;
  DuiLib::CDuiString m_sAttrValue;
  DuiLib::CVerticalLayoutUI* m_pMain;
  DuiLib::CHorizontalLayoutUI* m_pTitleRow;
  DuiLib::CLabelUI* m_pTitle;
  DuiLib::CHorizontalLayoutUI* m_pTitleSpacer;
  DuiLib::CButtonUI* m_pClose;
  DuiLib::CHorizontalLayoutUI* m_pBody;
  DuiLib::CVerticalLayoutUI* m_pLeftColumn;
  DuiLib::CVerticalLayoutUI* m_pHistoryColumn;
  DuiLib::CHorizontalLayoutUI* m_pCommandRow;
  DuiLib::CEditUI* m_pCommandEdit;
  DuiLib::CHorizontalLayoutUI* m_pResponseRow;
  DuiLib::CRichEditUI* m_pResponseView;
  DuiLib::CButtonUI* m_pHistory[kHistorySize];
};
