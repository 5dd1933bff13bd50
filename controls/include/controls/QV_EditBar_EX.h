// QV_EditBar_EX: one row bar of the power-table list. Columns, left to
// right: number, RAT, band, target powers S0 to S3, values V0 to V3, "Set"
// and "ReSet". RAT, band and the values have a second line for the second part
// of a combined (EN-DC) entry. The table type decides which columns show and
// how the value edits look; the extended firmware variant adds the
// target-power columns to type 4 and makes some bands read-only.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_EditListExRow.h"
#include "duilib/UIlib.h"

class QV_EditBar_EX : public CCst_HorizontalLayoutUI {
 public:
  static constexpr const wchar_t* kSetButtonName = L"QV_EditBar_BT_1_EX";
  static constexpr const wchar_t* kResetButtonName = L"QV_EditBar_BT_2_EX";
  static constexpr DWORD kFrameArgb = 0xFF333333;

  // The thirteen cells, in on-screen order.
  enum Cell { kNumber, kRat, kBand, kS0, kS1, kS2, kS3, kV0, kV1, kV2, kV3, kSet, kReset, kCellCount };
  // The value columns and their lines.
  enum Value { kValueV0, kValueV1, kValueV2, kValueV3 };

  QV_EditBar_EX();
  ~QV_EditBar_EX() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  // A bar that lies outside the list's visible area only takes its
  // rectangle: its parts are laid out once scrolling or sizing brings it
  // into view, which keeps a table of a thousand rows cheap to lay out.
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, DuiLib::CControlUI* pStopControl) override;

  // Shows a row as row `number` of a table of `type`; the number is also
  // written into the row.
  void SetRow(QV_EditListExRow* row, int number, int type);
  // Styles the bar for a table type (1 to 4; others change nothing).
  void SetTableType(int type);
  // Applies the type unless the bar already shows it (type 4 depends on the
  // row, so it is always applied).
  void KeepTableType(int type);
  // Reads the shown texts back into a cleared row (tooltips stay empty).
  void GetRow(QV_EditListExRow& row) const;
  // The text of a value edit, also while the bar has not shown it yet.
  CStringW GetValueText(Value value, int line) const;

  bool ForwardEvent(void* param);

  bool IsSpecialBand() const { return m_bSpecialBand; }
  bool IsEndc() const { return m_bEndc; }
  DuiLib::CControlUI* GetCell(Cell cell) const { return m_pCells[cell]; }
  DuiLib::CRichEditUI* GetEdit(Value value, int line) const { return m_pEdits[value][line == 2 ? 1 : 0]; }
  // The box around a V1 or V3 edit (null for V0 and V2).
  DuiLib::CControlUI* GetEditBox(Value value, int line) const { return m_pBoxes[value][line == 2 ? 1 : 0]; }
  DuiLib::CLabelUI* GetSpecLabel(int index) const { return m_pSpec[index]; }
  DuiLib::CButtonUI* GetSetButton() const { return m_pSet; }
  DuiLib::CButtonUI* GetResetButton() const { return m_pReset; }
  DuiLib::CControlUI* GetFrame() const { return m_pFrame; }

 private:
  // Back to the look of a new bar before a row is shown on it: editable
  // edits, the Set button shown, no line-2 padding, the frame's colour.
  void ResetRowLook();
  void SetValue(Value value, int line, const CStringW& text, const CStringW& tip);
  void ShowValue(Value value, int line, bool show);
  static void SetPartText(DuiLib::CControlUI* part, const CStringW& text);
  static void SetLabelText(DuiLib::CLabelUI* label, const CStringW& text);
  // Hands the value texts of the last row to the edits. An edit measures
  // its text on every change, so a bar out of view keeps them until it is
  // laid out in view or painted.
  void FlushValueTexts();
  static void SetEditPadding(DuiLib::CRichEditUI* edit, int top);
  void StyleEditsForType(DWORD colour, bool mouseOffAll);

  CCst_HorizontalLayoutUI* m_pFrame;
  DuiLib::CContainerUI* m_pCells[kCellCount];
  DuiLib::CLabelUI* m_pNumber;
  DuiLib::CLabelUI* m_pRat[2];
  DuiLib::CLabelUI* m_pBand[2];
  DuiLib::CLabelUI* m_pSpec[4];  // S0, S1, S2, S3
  DuiLib::CRichEditUI* m_pEdits[4][2];
  CCst_VerticalLayoutUI* m_pBoxes[4][2];  // only V1 and V3 have boxes
  DuiLib::CButtonUI* m_pSet;
  DuiLib::CButtonUI* m_pReset;
  CStringW m_pendingText[4][2];
  bool m_bTextPending = false;
  bool m_bSpecialBand = false;
  bool m_bEndc = false;
  // The table type whose cells and edit styles the bar shows (0: none yet).
  int m_nStyledType = 0;
};
