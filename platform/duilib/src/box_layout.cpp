/*
 * Stacks child controls along a row or a column and handles dragging of the separator band that
 * resizes such a layout. One set of code serves both directions, because an Axis supplies member
 * pointers that choose the RECT, SIZE and POINT fields to use. Arrange estimates the children
 * first to find the space to share, then places them and returns the size they needed. The
 * separator functions write through the Separator to the layout's own state: a press captures the
 * pointer, moves adjust a pending rectangle and the release makes it current.
 */
#include "box_layout.h"

#include <algorithm>

#include "duilib/geometry.h"
#include "duilib/paint_manager.h"
#include "duilib/scroll_bar.h"
#include "window_bridge.h"

namespace DuiLib::box_layout {

namespace {

// Size limits come from getters, not from fields a member pointer could select, so these helpers
// choose by the horizontal flag.
int MinAlong(const Axis& a, const CControlUI* c) { return a.horizontal ? c->GetMinWidth() : c->GetMinHeight(); }
int MaxAlong(const Axis& a, const CControlUI* c) { return a.horizontal ? c->GetMaxWidth() : c->GetMaxHeight(); }
int MinAcross(const Axis& a, const CControlUI* c) { return a.horizontal ? c->GetMinHeight() : c->GetMinWidth(); }
int MaxAcross(const Axis& a, const CControlUI* c) { return a.horizontal ? c->GetMaxHeight() : c->GetMaxWidth(); }

LONG Extent(const Axis& a, const RECT& r) { return r.*a.trail - r.*a.lead; }

// The padding before and after a child along the axis, and across it.
LONG PadLead(const Axis& a, const RECT& pad) { return pad.*a.lead; }
LONG PadTrail(const Axis& a, const RECT& pad) { return pad.*a.trail; }
LONG PadAcross(const Axis& a, const RECT& pad) { return pad.*a.crossLead + pad.*a.crossTrail; }

SIZE Along(const Axis& a, LONG main, LONG cross) {
  SIZE s{};
  s.*a.main = main;
  s.*a.cross = cross;
  return s;
}

}  // namespace

// Treats a hidden bar as no bar, so its range and position do not affect the layout.
CScrollBarUI* VisibleBar(CScrollBarUI* bar) { return bar && bar->IsVisible() ? bar : nullptr; }

// The axis is a template argument, so each direction gets its own instance. The result leaves out
// hidden and floating children.
template <const Axis& a>
SIZE Arrange(const CStdPtrArray& items, const RECT& rc, CScrollBarUI* mainBar, CScrollBarUI* crossBar,
                  UINT crossAlign, int childPadding, FloatPlacer placeFloat) {
  // The cast is unchecked, so the array must hold nothing but CControlUI pointers.
  auto itemAt = [&](int i) { return static_cast<CControlUI*>(items.GetAt(i)); };
  // The most a child may take: its fixed size where it has one, its maximum
  // otherwise.
  auto limitOf = [](const CControlUI* c) {
    return SIZE{c->GetFixedWidth() > 0 ? c->GetFixedWidth() : c->GetMaxWidth(),
                c->GetFixedHeight() > 0 ? c->GetFixedHeight() : c->GetMaxHeight()};
  };
  SIZE avail{rc.right - rc.left, rc.bottom - rc.top};
  // Children may use the whole scrollable width across the axis, not just the visible part: 100
  // visible plus a range of 50 gives 150.
  if (crossBar) avail.*a.cross += crossBar->GetScrollRange();

  // First pass: what the sized children take, and how many share the rest.
  int crossNeeded = 0, nAdjustables = 0, mainFixed = 0, nEstimateNum = 0;
  for (int i = 0; i < items.GetSize(); ++i) {
    CControlUI* c = itemAt(i);
    // The second pass must leave out the same children, or the counts and totals gathered here
    // would not match.
    if (!c->IsVisible() || c->IsFloat()) continue;
    RECT pad = c->GetPadding();
    SIZE limit = limitOf(c);
    SIZE sz = c->EstimateSize(Along(a, std::min<LONG>(limit.*a.main, avail.*a.main),
                                    std::min<LONG>(limit.*a.cross, avail.*a.cross - PadAcross(a, pad))));
    // An estimate of zero marks a child that shares the leftover space; only its padding goes into
    // mainFixed.
    if (sz.*a.main == 0) {
      ++nAdjustables;
    } else {
      sz.*a.main = std::max<LONG>(sz.*a.main, MinAlong(a, c));
      sz.*a.main = std::min<LONG>(sz.*a.main, MaxAlong(a, c));
    }
    mainFixed += sz.*a.main + PadLead(a, pad) + PadTrail(a, pad);
    sz.*a.cross = std::max<LONG>(sz.*a.cross, 0);
    sz.*a.cross = std::max<LONG>(sz.*a.cross, MinAcross(a, c));
    sz.*a.cross = std::min<LONG>(sz.*a.cross, MaxAcross(a, c));
    crossNeeded = std::max<int>(crossNeeded, sz.*a.cross + PadAcross(a, pad));
    ++nEstimateNum;
  }
  // Gaps lie only between children: three children with a padding of 5 add 10.
  if (nEstimateNum > 1) mainFixed += (nEstimateNum - 1) * childPadding;

  int mainExpand = 0, leftover = 0;
  if (nAdjustables > 0) {
    // With 100 available, nothing fixed and three sharing children, each gets 33 and leftover is
    // 1, so the sizes become 34, 33, 33. If the fixed part is already too large, the share is 0
    // and leftover is not positive.
    mainExpand = std::max(0, (avail.*a.main - mainFixed) / nAdjustables);
    leftover = avail.*a.main - mainExpand * nAdjustables - mainFixed;
  }

  // Second pass: place them; the last sharing child takes what is left.
  int remaining = avail.*a.main;
  int iPos = rc.*a.lead;
  if (mainBar) iPos -= mainBar->GetScrollPos();
  int crossOffset = crossBar ? crossBar->GetScrollPos() : 0;
  int crossRange = crossBar ? crossBar->GetScrollRange() : 0;
  int iEstimate = 0, iAdjustable = 0, mainFixedRemaining = mainFixed, mainNeeded = 0;
  for (int i = 0; i < items.GetSize(); ++i) {
    CControlUI* c = itemAt(i);
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      placeFloat(i);
      continue;
    }
    ++iEstimate;
    RECT pad = c->GetPadding();
    remaining -= PadLead(a, pad);
    // From here this holds what the later children still need in fixed sizes, paddings and gaps.
    mainFixedRemaining -= PadLead(a, pad) + PadTrail(a, pad);
    if (iEstimate > 1) mainFixedRemaining -= childPadding;
    SIZE limit = limitOf(c);
    LONG availCross = std::min<LONG>(limit.*a.cross, avail.*a.cross - PadAcross(a, pad));
    SIZE sz = c->EstimateSize(Along(a, std::min<LONG>(limit.*a.main, remaining), availCross));
    if (sz.*a.main == 0) {
      ++iAdjustable;
      sz.*a.main = mainExpand;
      if (leftover > 0) {
        ++(sz.*a.main);
        --leftover;
      }
      // Replaces the even share so that earlier limits are made up for: with 100 for two children
      // and a maximum of 30 on the first, the last gets 70 rather than 50.
      if (iAdjustable == nAdjustables)
        sz.*a.main = std::max(0, remaining - static_cast<int>(PadTrail(a, pad)) - mainFixedRemaining);
      // The maximum is applied last, so it wins over a larger minimum.
      sz.*a.main = std::max<LONG>(sz.*a.main, MinAlong(a, c));
      sz.*a.main = std::min<LONG>(sz.*a.main, MaxAlong(a, c));
    } else {
      sz.*a.main = std::max<LONG>(sz.*a.main, MinAlong(a, c));
      sz.*a.main = std::min<LONG>(sz.*a.main, MaxAlong(a, c));
      mainFixedRemaining -= sz.*a.main;
    }

    LONG crossSize = MaxAcross(a, c);
    // A maximum of zero counts as unset, and the child fills the space across.
    if (crossSize == 0) crossSize = avail.*a.cross - PadAcross(a, pad);
    crossSize = std::max<LONG>(crossSize, 0);
    crossSize = std::min<LONG>(crossSize, availCross);
    // The minimum comes last here, so a child may be larger than the space available.
    crossSize = std::max<LONG>(crossSize, MinAcross(a, c));

    LONG crossPos;
    // Centres on the scrollable content: for 0 to 100 visible, a range of 50 and a child of 40,
    // the position is 50 - 20 + 25 = 55, less the scroll offset.
    if (crossAlign == a.crossCentre)
      crossPos =
          (rc.*a.crossLead + rc.*a.crossTrail) / 2 - crossSize / 2 + (crossBar ? crossRange / 2 - crossOffset : 0);
    else if (crossAlign == a.crossFar)
      crossPos = rc.*a.crossTrail - pad.*a.crossTrail - crossSize + (crossBar ? crossRange - crossOffset : 0);
    else
      crossPos = rc.*a.crossLead + pad.*a.crossLead - crossOffset;
    RECT rcCtrl{};
    rcCtrl.*a.lead = iPos + PadLead(a, pad);
    rcCtrl.*a.trail = iPos + PadLead(a, pad) + sz.*a.main;
    rcCtrl.*a.crossLead = crossPos;
    rcCtrl.*a.crossTrail = crossPos + crossSize;
    c->SetPos(rcCtrl, false);

    iPos += sz.*a.main + childPadding + PadLead(a, pad) + PadTrail(a, pad);
    mainNeeded += sz.*a.main + PadLead(a, pad) + PadTrail(a, pad);
    remaining -= sz.*a.main + childPadding + PadTrail(a, pad);
  }
  if (iEstimate > 1) mainNeeded += (iEstimate - 1) * childPadding;
  return Along(a, mainNeeded, crossNeeded);
}

// The template body is visible only in this source file, so each axis used elsewhere needs an
// instantiation here to link.
template SIZE Arrange<kRow>(const CStdPtrArray&, const RECT&, CScrollBarUI*, CScrollBarUI*, UINT, int, FloatPlacer);
template SIZE Arrange<kColumn>(const CStdPtrArray&, const RECT&, CScrollBarUI*, CScrollBarUI*, UINT, int, FloatPlacer);

// A positive band lies at the trailing edge, a negative one at the leading edge, and neither
// leaves the rectangle: for 0 to 100, band 4 gives 96 to 100 and band -4 gives 0 to 4.
RECT ThumbRect(const Axis& a, const RECT& rc, int band) {
  RECT thumb = rc;
  if (band >= 0)
    thumb.*a.lead = std::max(rc.*a.lead, rc.*a.trail - band);
  else
    thumb.*a.trail = std::min(rc.*a.lead - band, rc.*a.trail);
  return thumb;
}

RECT SeparatorThumb(const Axis& a, const Separator& s, bool useNew) {
  // The pending rectangle counts only during a drag; otherwise useNew falls back to the current
  // one.
  return ThumbRect(a, (useNew && (s.buttonState & UISTATE_CAPTURED)) ? s.newPos : s.item, s.band);
}

bool HandleSeparatorEvent(const Axis& a, const Separator& s, const TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONDOWN && s.box.IsEnabled()) {
    if (rect_ops::Contains(SeparatorThumb(a, s, false), event.ptMouse)) {
      s.buttonState |= UISTATE_CAPTURED;
      s.lastMouse = event.ptMouse;
      s.newPos = s.item;
      // A deferred drag leaves the layout unchanged until release, so the box registers for
      // post-painting; the release must undo this.
      if (!s.immediate && s.manager) s.manager->AddPostPaint(&s.box);
      return true;
    }
  }
  if (event.Type == UIEVENT_BUTTONUP) {
    if (s.buttonState & UISTATE_CAPTURED) {
      s.buttonState &= ~UISTATE_CAPTURED;
      s.item = s.newPos;
      if (!s.immediate && s.manager) s.manager->RemovePostPaint(&s.box);
      s.box.NeedParentUpdate();
      return true;
    }
  }
  if (event.Type == UIEVENT_MOUSEMOVE) {
    if (s.buttonState & UISTATE_CAPTURED) {
      const LONG mouse = event.ptMouse.*a.coord;
      const LONG delta = mouse - s.lastMouse.*a.coord;
      // Updated before the early returns below, so delta spans one move even when that move is
      // ignored.
      s.lastMouse = event.ptMouse;
      RECT rc = s.newPos;
      const int band = s.band;
      const int minSize = MinAlong(a, &s.box), maxSize = MaxAlong(a, &s.box);
      if (band >= 0) {
        // Once a limit has stopped the edge, the pointer can run ahead of it. Moves back are
        // ignored until the pointer reaches the edge again, give or take the band.
        if (delta > 0 && mouse < s.newPos.*a.trail + a.growGuard * band) return true;
        if (delta < 0 && mouse > s.newPos.*a.trail) return true;
        rc.*a.trail += delta;
        // Stops at the limit instead of refusing the move: size 50 with minimum 40 and delta -20
        // becomes 40, not 30. If already at the limit, nothing changes.
        if (Extent(a, rc) <= minSize) {
          if (Extent(a, s.newPos) <= minSize) return true;
          rc.*a.trail = rc.*a.lead + minSize;
        }
        if (Extent(a, rc) >= maxSize) {
          if (Extent(a, s.newPos) >= maxSize) return true;
          rc.*a.trail = rc.*a.lead + maxSize;
        }
      } else {
        // With the band at the leading edge, that edge moves and the directions swap: a positive
        // delta shrinks the box.
        if (delta > 0 && mouse < s.newPos.*a.lead) return true;
        if (delta < 0 && mouse > s.newPos.*a.lead - band) return true;
        rc.*a.lead += delta;
        if (Extent(a, rc) <= minSize) {
          if (Extent(a, s.newPos) <= minSize) return true;
          rc.*a.lead = rc.*a.trail - minSize;
        }
        if (Extent(a, rc) >= maxSize) {
          if (Extent(a, s.newPos) >= maxSize) return true;
          rc.*a.lead = rc.*a.trail - maxSize;
        }
      }
      // Taken before newPos changes, so the area of the old pending band is repainted too.
      CDuiRect invalid = SeparatorThumb(a, s, true);
      s.newPos = rc;
      // The fixed size is kept without DPI scaling, while the rectangles stay scaled. It changes
      // on each accepted move, even in a deferred drag.
      s.fixed.*a.main = s.manager ? s.manager->GetDPIObj()->ScaleBack(Extent(a, rc)) : Extent(a, rc);
      if (s.immediate) {
        s.item = s.newPos;
        s.box.NeedParentUpdate();
      } else {
        invalid.Join(SeparatorThumb(a, s, true));
        invalid.Join(SeparatorThumb(a, s, false));
        if (s.manager) s.manager->Invalidate(invalid);
      }
      return true;
    }
  }
  if (event.Type == UIEVENT_SETCURSOR) {
    if (s.box.IsEnabled() && rect_ops::Contains(SeparatorThumb(a, s, false), event.ptMouse)) {
      bridge::ShowCursor(a.horizontal ? IDC_SIZEWE : IDC_SIZENS);
      return true;
    }
  }
  return false;
}

}  // namespace DuiLib::box_layout
