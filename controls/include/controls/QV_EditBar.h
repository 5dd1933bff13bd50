// QV_EditBar: one row of the edit list: a label, an edit and a second label,
// and a "Set" button that hands the row's texts to the list.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/QV_ListRow.h"
#include "duilib/UIlib.h"

class QV_EditBar : public CCst_HorizontalLayoutUI {
 public:
  static constexpr const wchar_t* kSetButtonName = L"QV_EditBar_BT_1";

  QV_EditBar();
  ~QV_EditBar() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Shows a row's texts: first label, edit, third label.
  void SetRow(const QV_ListRow& row);
  // Reads the shown texts back.
  void GetRow(QV_ListRow& row) const;
  // Restyles the bar for the list's mode: 1 a read-only look without the
  // button, 2 an editable edit with the button.
  void ApplyMode(int mode);

  // Forwarding delegate of the button's events.
  bool ForwardEvent(void* param);

  DuiLib::CLabelUI* FirstLabel() const { return m_pFirst; }
  DuiLib::CRichEditUI* Edit() const { return m_pEdit; }
  DuiLib::CLabelUI* ThirdLabel() const { return m_pThird; }
  DuiLib::CButtonUI* SetButton() const { return m_pButton; }
  CCst_HorizontalLayoutUI* ButtonCell() const { return m_pCells[3]; }

 private:
  CCst_HorizontalLayoutUI* m_pFrame;
  CCst_HorizontalLayoutUI* m_pCells[4];
  DuiLib::CLabelUI* m_pFirst;
  DuiLib::CRichEditUI* m_pEdit;
  DuiLib::CLabelUI* m_pThird;
  DuiLib::CButtonUI* m_pButton;
};
