// CCst_V_H_AdjLayoutUI: a vertical layout that the user resizes by dragging
// its size bands: "sepheight" pixels at the bottom edge (the top edge when
// negative) change its height, "sepwidth" pixels at the right edge (the left
// edge when negative) its width, the corner where both meet changes both.
// The size stays within the layout's minimum and maximum; with "sepimm" the
// layout follows the mouse at once, otherwise only the pending band is drawn
// until the button is released.
#pragma once

#include "controls/CCst_VerticalLayoutUI.h"

class CCst_V_H_AdjLayoutUI : public CCst_VerticalLayoutUI {
 public:
  enum DragMode { kNoDrag = -1, kVerticalEdge = 0, kHorizontalEdge = 1, kBothEdges = 2 };

  ~CCst_V_H_AdjLayoutUI() override = default;

  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  int GetSepWidth() const;
  int GetDragMode() const { return m_nDragMode; }
  // The vertical (height) or horizontal (width) size band, of the current
  // rectangle or of the pending one.
  RECT GetSizeBand(bool vertical, bool pending = false) const;

 protected:
  int m_iSepWidth = 0;
  int m_nDragMode = kNoDrag;
};
