// The code that the horizontal and the vertical layout share, written once
// for an axis: children are placed one after another along the main axis
// (x for the horizontal layout, y for the vertical one) and aligned across
// the other, and the separator band at the box's trailing (or, when
// negative, leading) edge drags the box's size along the main axis.
#pragma once

#include <type_traits>

#include "duilib/control.h"
#include "duilib/ptr_array.h"
#include "win32/gdi.h"
#include "win32/types.h"

namespace DuiLib {

class CScrollBarUI;
class CPaintManagerUI;
struct TEventUI;

namespace box_layout {

struct Axis {
  bool horizontal;
  LONG SIZE::*main;
  LONG SIZE::*cross;
  LONG POINT::*coord;
  LONG RECT::*lead;        // left / top
  LONG RECT::*trail;       // right / bottom
  LONG RECT::*crossLead;   // top / left
  LONG RECT::*crossTrail;  // bottom / right
  UINT crossCentre;        // the child alignment flags across the axis
  UINT crossFar;
  // A drag that grows a box with its band at the trailing edge starts to
  // move the edge once the pointer is at edge + growGuard * band: the
  // horizontal layout from the band's inner side (-1), the vertical one only
  // a band's width past the edge (+1).
  int growGuard;
};

inline constexpr Axis kRow{.horizontal = true,
                           .main = &SIZE::cx,
                           .cross = &SIZE::cy,
                           .coord = &POINT::x,
                           .lead = &RECT::left,
                           .trail = &RECT::right,
                           .crossLead = &RECT::top,
                           .crossTrail = &RECT::bottom,
                           .crossCentre = DT_VCENTER,
                           .crossFar = DT_BOTTOM,
                           .growGuard = -1};
inline constexpr Axis kColumn{.horizontal = false,
                              .main = &SIZE::cy,
                              .cross = &SIZE::cx,
                              .coord = &POINT::y,
                              .lead = &RECT::top,
                              .trail = &RECT::bottom,
                              .crossLead = &RECT::left,
                              .crossTrail = &RECT::right,
                              .crossCentre = DT_CENTER,
                              .crossFar = DT_RIGHT,
                              .growGuard = 1};

// What a box does with a floating child (by index), handed down without a
// copy or an allocation: the layout runs for every box on every pass.
class FloatPlacer {
 public:
  template <typename F>
  FloatPlacer(F&& place)  // implicit: the box passes its lambda
      : object_(static_cast<void*>(&place)),
        call_([](void* o, int index) { (*static_cast<std::remove_reference_t<F>*>(o))(index); }) {}
  void operator()(int index) const { call_(object_, index); }

 private:
  void* object_;
  void (*call_)(void*, int);
};

// `bar` when it is shown, null otherwise.
CScrollBarUI* VisibleBar(CScrollBarUI* bar);

// Lays the children of a box out along `axis` in the client rectangle `rc`:
// floating children through `placeFloat(index)`, the others one after
// another, those without a size of their own sharing what the others leave.
// `mainBar` and `crossBar` are the box's visible scroll bars along and across
// the axis (or null). Returns the room the children need, for the scroll
// bars. The axis is a template argument so that its fields are constants in
// this code, which runs for every box on every layout (defined for kRow and
// kColumn).
template <const Axis& axis>
SIZE Arrange(const CStdPtrArray& items, const RECT& rc, CScrollBarUI* mainBar, CScrollBarUI* crossBar, UINT crossAlign,
             int childPadding, FloatPlacer placeFloat);

// The band of `band` pixels at the trailing edge of `rc` (at the leading
// edge when negative).
RECT ThumbRect(const Axis& axis, const RECT& rc, int band);

// The fields of a box that its separator band works on.
struct Separator {
  CControlUI& box;
  CPaintManagerUI* manager;
  RECT& item;   // the box's rectangle
  SIZE& fixed;  // the box's fixed size
  UINT& buttonState;
  POINT& lastMouse;
  RECT& newPos;    // the pending rectangle while a drag runs
  bool immediate;  // resize while dragging, not on release
  int band;        // the band's size in pixels (DPI-scaled)
};

// The band of the current rectangle, or of the pending one while a drag runs
// and `useNew` is set.
RECT SeparatorThumb(const Axis& axis, const Separator& s, bool useNew);

// The band's share of an event: a press in the band starts a drag, moves
// resize the pending (or, immediate, the real) rectangle within the box's
// minimum and maximum size, the release applies it, and the cursor over the
// band is the size cursor. Returns whether the event was the band's.
bool HandleSeparatorEvent(const Axis& axis, const Separator& s, const TEventUI& event);

}  // namespace box_layout
}  // namespace DuiLib
