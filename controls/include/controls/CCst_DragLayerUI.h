// CCst_DragLayerUI: an adjustable layout that the user also moves by
// dragging it anywhere but its size bands. While moved it stays at least the
// drag margin inside its parent.
#pragma once

#include "controls/CCst_V_H_AdjLayoutUI.h"

class CCst_DragLayerUI : public CCst_V_H_AdjLayoutUI {
 public:
  ~CCst_DragLayerUI() override = default;

  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The layer's floating set-up: small minimum size, translucent look, size
  // bands of 10 pixels at the right and bottom, immediate resizing.
  void InitLayer();
  // The control's rectangle without its size bands.
  RECT GetDragRect() const;
  void SetDragMargin(int margin) { m_nDragMargin = margin; }
  int GetDragMargin() const { return m_nDragMargin; }
  bool IsDragging() const { return m_bDragging != 0; }

 protected:
  // Moves the layer with the pointer; true when the event ends here.
  bool HandleDrag(DuiLib::TEventUI& event);

  int m_bDragging = 0;
  POINT m_ptDragStart{0, 0};
  POINT m_ptDragLast{0, 0};
  RECT m_rcDrag{0, 0, 0, 0};
  int m_nDragMargin = 32;
};
