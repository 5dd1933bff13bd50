// Events and notifications: bubbling to the parent, event delegates, mouse
// messages turned into clicks, option and check box order ("click" before
// "selectchanged"), option groups, focus and Tab order, typing into edits,
// and the combo's "itemselect" only when the selection changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin_dir.h"
#include "win32/input.h"
#include "win32/window_messages.h"

using namespace DuiLib;

namespace {

// Drives control trees through their manager, with no window created here: Build parses markup and
// lays it out, and Click and Key hand the manager the messages a window would receive. What the
// controls raise in answer arrives in Recorder, where seen keeps the order as text and msgs keeps
// the full messages; the tests compare these with the state of the controls. The bubbling test
// builds its own manager instead and catches events in CatchingLayout at the top of the tree.
// Counts run from Build onwards unless a test clears seen first.
struct Recorder : INotifyUI {
  std::vector<std::wstring> seen;  // "type:name"
  std::vector<TNotifyUI> msgs;
  void Notify(TNotifyUI& msg) override {
    // The name is copied into the text at once, so Count works even after the sender has been
    // removed. A message without a sender is stored with nothing after the colon.
    seen.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L""));
    msgs.push_back(msg);
  }
  int Count(const std::wstring& what) const {
    int n = 0;
    for (const auto& s : seen) n += s == what;
    return n;
  }
};

// The threshold from which CatchingLayout records an event. The tests send 600 and 602, so the two
// are told apart in caught.
constexpr int kCustomEvent = 600;

class CatchingLayout : public CVerticalLayoutUI {
 public:
  std::vector<int> caught;
  // Returning without calling the base class ends the event's way up here; other types keep the
  // normal layout behaviour.
  void DoEvent(TEventUI& event) override {
    if (event.Type >= kCustomEvent || event.Type == UIEVENT_SCROLLWHEEL) {
      caught.push_back(event.Type);
      return;
    }
    CVerticalLayoutUI::DoEvent(event);
  }
};

// Mouse messages carry x in the low word and y in the high word, 16 bits each.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

class EventsTest : public ::testing::Test {
 protected:
  // Accepts the markup itself, not a file name. Returns null when the builder yields no root,
  // before anything is attached, which is why callers assert on the result before looking up
  // controls.
  CControlUI* Build(const char* xml) {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(win32::Utf8ToWide(xml).c_str(), nullptr, nullptr, &pm);
    if (!root) return nullptr;
    pm.AttachDialog(root);
    // Joined after the tree exists, so notifications raised while the markup is applied, such as
    // for an option with selected="true", are not in the counts.
    pm.AddNotifier(&recorder);
    pm.SetInitSize(400, 300);
    // Places the controls; Click depends on it because it aims by GetPos.
    pm.UpdateLayout();
    return root;
  }
  // Aims at the centre of the control's rectangle. The second of two 30 high rows in the 400 wide
  // root spans 30 to 60, so it is hit at (200, 45).
  void Click(CControlUI* c) {
    RECT r = c->GetPos();
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    LRESULT l;
    pm.MessageHandler(WM_MOUSEMOVE, 0, Point(x, y), l);
    pm.MessageHandler(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y), l);
    pm.MessageHandler(WM_LBUTTONUP, 0, Point(x, y), l);
  }
  // Sends exactly one message and translates nothing: text has to be sent as WM_CHAR, and editing
  // keys as WM_KEYDOWN. There is no way to pass a modifier key.
  void Key(UINT msg, WPARAM key) {
    LRESULT l;
    pm.MessageHandler(msg, key, 0, l);
  }
  // Declared before pm, so it is constructed first and destroyed after the manager.
  duilib_test::SkinDir skin;
  CPaintManagerUI pm;
  Recorder recorder;
};

TEST_F(EventsTest, UnhandledEventsBubbleToTheParentAndDelegatesRunFirst) {
  CPaintManagerUI local;
  auto* top = new CatchingLayout();
  auto* middle = new CHorizontalLayoutUI();
  auto* leaf = new CLabelUI();
  // The chain is leaf, middle, top. Since middle is a stock layout, an event found in top->caught
  // has been passed on by both levels below it.
  middle->Add(leaf);
  top->Add(middle);
  local.AttachDialog(top);

  TEventUI custom{};
  custom.Type = kCustomEvent + 2;
  custom.pSender = leaf;
  leaf->Event(custom);
  EXPECT_EQ(top->caught, std::vector<int>{kCustomEvent + 2});

  // A delegate that returns false stops the event before the control.
  struct Hook {
    int calls = 0;
    bool pass = false;
    bool OnEvent(void* p) {
      ++calls;
      EXPECT_EQ(static_cast<TEventUI*>(p)->Type, kCustomEvent);
      return pass;
    }
  } hook;
  leaf->OnEvent += MakeDelegate(&hook, &Hook::OnEvent);
  leaf->OnEvent += MakeDelegate(&hook, &Hook::OnEvent);  // the same delegate is held once
  custom.Type = kCustomEvent;
  leaf->Event(custom);
  // One call proves the second += added nothing, and caught still holding only the earlier 602
  // proves that false kept the event from bubbling.
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(top->caught.size(), 1u);
  hook.pass = true;
  leaf->Event(custom);
  EXPECT_EQ(hook.calls, 2);
  EXPECT_EQ(top->caught.size(), 2u);
  // Removal is by equal value, as a newly made delegate is passed. It also ends the leaf's
  // reference to hook, which is destroyed before local.
  leaf->OnEvent -= MakeDelegate(&hook, &Hook::OnEvent);
  leaf->Event(custom);
  EXPECT_EQ(hook.calls, 2);

  // The scroll wheel over a layout without a visible bar goes up too.
  TEventUI wheel{};
  wheel.Type = UIEVENT_SCROLLWHEEL;
  middle->Event(wheel);
  EXPECT_EQ(top->caught.back(), UIEVENT_SCROLLWHEEL);
}

TEST_F(EventsTest, MouseClickRaisesClickOnlyWhenReleasedInside) {
  ASSERT_NE(Build("<Window><VerticalLayout><Button name=\"b\" height=\"30\"/><Control/></VerticalLayout></Window>"),
            nullptr);
  CControlUI* b = pm.FindControl(L"b");
  Click(b);
  EXPECT_EQ(recorder.Count(L"click:b"), 1);
  LRESULT l;
  // The button is 30 high and the plain Control fills the rest, so (5, 5) is on the button and (5,
  // 200) is off it but still within the 300 high root.
  pm.MessageHandler(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5), l);
  pm.MessageHandler(WM_MOUSEMOVE, MK_LBUTTON, Point(5, 200), l);
  // Dragging off the button clears the pushed state already during the move, before the release.
  EXPECT_EQ(static_cast<CButtonUI*>(b)->GetButtonState() & UISTATE_PUSHED, 0u);
  pm.MessageHandler(WM_LBUTTONUP, 0, Point(5, 200), l);
  EXPECT_EQ(recorder.Count(L"click:b"), 1);
  b->SetEnabled(false);
  Click(b);
  EXPECT_EQ(recorder.Count(L"click:b"), 1);
}

TEST_F(EventsTest, OptionAndCheckBoxRaiseClickBeforeSelectChanged) {
  ASSERT_NE(Build("<Window><VerticalLayout>"
                  "<Option name=\"o1\" group=\"g\" height=\"30\" selected=\"true\"/>"
                  "<Option name=\"o2\" group=\"g\" height=\"30\"/>"
                  "<CheckBox name=\"c\" height=\"30\"/><Control/>"
                  "</VerticalLayout></Window>"),
            nullptr);
  auto* o1 = static_cast<COptionUI*>(pm.FindControl(L"o1"));
  auto* o2 = static_cast<COptionUI*>(pm.FindControl(L"o2"));
  auto* c = static_cast<CCheckBoxUI*>(pm.FindControl(L"c"));
  Click(o2);
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_FALSE(o1->IsSelected());
  // Keeps only the two types of interest, by prefix, from all senders. A "selectchanged" from o1
  // as it loses its selection would therefore show up here and fail the comparison.
  std::vector<std::wstring> order;
  for (const auto& s : recorder.seen)
    if (s.rfind(L"click", 0) == 0 || s.rfind(L"selectchanged", 0) == 0) order.push_back(s);
  EXPECT_EQ(order, (std::vector<std::wstring>{L"click:o2", L"selectchanged:o2"}));
  // Clicking the selected option of a group keeps it selected, raising no change.
  recorder.seen.clear();
  Click(o2);
  EXPECT_TRUE(o2->IsSelected());
  EXPECT_EQ(recorder.Count(L"selectchanged:o2"), 0);
  // A check box toggles on every click.
  recorder.seen.clear();
  Click(c);
  EXPECT_TRUE(c->GetCheck());
  Click(c);
  EXPECT_FALSE(c->GetCheck());
  // Here the filter is by sender: everything c raised except focus changes must match, so an
  // additional notification would fail the test too.
  std::vector<std::wstring> checks;
  for (const auto& s : recorder.seen)
    if (s.find(L":c") != std::wstring::npos && s.find(L"focus") == std::wstring::npos) checks.push_back(s);
  EXPECT_EQ(checks, (std::vector<std::wstring>{L"click:c", L"selectchanged:c", L"click:c", L"selectchanged:c"}));
  // The two clicks left the box unchecked, so this is a real change; the false argument is what
  // keeps the count at 2.
  c->SetCheck(true, false);
  EXPECT_EQ(recorder.Count(L"selectchanged:c"), 2);
}

TEST_F(EventsTest, TabMovesFocusThroughTabStopsInTreeOrderSkippingDisabledAndHidden) {
  ASSERT_NE(Build("<Window><VerticalLayout>"
                  "<Edit name=\"e1\" height=\"24\"/>"
                  "<Button name=\"b1\" height=\"24\"/>"
                  "<Button name=\"hidden\" height=\"24\" visible=\"false\"/>"
                  "<HorizontalLayout height=\"24\" enabled=\"false\"><Button name=\"inDisabled\"/></HorizontalLayout>"
                  "<Label name=\"label\" height=\"24\"/>"
                  "<Edit name=\"e2\" height=\"24\"/>"
                  "</VerticalLayout></Window>"),
            nullptr);
  std::vector<std::wstring> visited;
  // Three controls qualify, so the fourth Tab shows the wrap from the last back to the first.
  for (int i = 0; i < 4; ++i) {
    Key(WM_KEYDOWN, VK_TAB);
    visited.push_back(pm.GetFocus() ? pm.GetFocus()->GetName().str() : L"");
  }
  EXPECT_EQ(visited, (std::vector<std::wstring>{L"e1", L"b1", L"e2", L"e1"}));
  // e1 is focused by the first and fourth Tab, but loses focus only once, when the second Tab
  // moves on to b1.
  EXPECT_EQ(recorder.Count(L"setfocus:e1"), 2);
  EXPECT_EQ(recorder.Count(L"killfocus:e1"), 1);
  // A click focuses what it hits; focus into a disabled container is refused.
  Click(pm.FindControl(L"b1"));
  EXPECT_EQ(pm.GetFocus(), pm.FindControl(L"b1"));
  pm.SetFocus(pm.FindControl(L"inDisabled"));
  // The refused request does not leave the focus on b1: it ends with no focus at all.
  EXPECT_EQ(pm.GetFocus(), nullptr);
}

TEST_F(EventsTest, KeysGoToTheFocusedControlAndUnhandledOnesBubble) {
  ASSERT_NE(Build("<Window><VerticalLayout name=\"root\">"
                  "<Edit name=\"e\" height=\"24\" maxchar=\"5\"/>"
                  "<Edit name=\"num\" height=\"24\" numberonly=\"true\"/>"
                  "<Edit name=\"ro\" height=\"24\" readonly=\"true\" text=\"fixed\"/>"
                  "</VerticalLayout></Window>"),
            nullptr);
  auto* e = static_cast<CEditUI*>(pm.FindControl(L"e"));
  pm.SetFocus(e);
  // Seven characters are sent against a limit of five; the two dropped ones raise no
  // "textchanged".
  for (wchar_t ch : std::wstring(L"abcdefg")) Key(WM_CHAR, ch);
  EXPECT_EQ(e->GetText(), L"abcde");  // the limit drops the rest
  EXPECT_EQ(recorder.Count(L"textchanged:e"), 5);
  // Backspace makes room under the limit: "abcde" becomes "abcd", and X at the start brings it
  // back to five characters.
  Key(WM_KEYDOWN, VK_BACK);
  Key(WM_KEYDOWN, VK_HOME);
  Key(WM_CHAR, L'X');
  EXPECT_EQ(e->GetText(), L"Xabcd");
  Key(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(recorder.Count(L"return:e"), 1);

  // Clipboard within the process: select all, copy, paste into another edit.
  TEventUI ev{};
  ev.Type = UIEVENT_KEYDOWN;
  // Control combinations are sent as events straight to the edit, because Key cannot carry the
  // modifier.
  ev.wKeyState = MK_CONTROL;
  ev.chKey = L'A';
  e->Event(ev);
  ev.chKey = L'C';
  e->Event(ev);
  auto* num = static_cast<CEditUI*>(pm.FindControl(L"num"));
  pm.SetFocus(num);
  for (wchar_t ch : std::wstring(L"1a2")) Key(WM_CHAR, ch);
  // Typing is filtered per character: the letter is dropped while the digits around it stay.
  EXPECT_EQ(num->GetText(), L"12");
  ev.chKey = L'V';
  num->Event(ev);
  EXPECT_EQ(num->GetText(), L"12");  // the copied letters are no number

  auto* ro = static_cast<CEditUI*>(pm.FindControl(L"ro"));
  pm.SetFocus(ro);
  Key(WM_CHAR, L'z');
  Key(WM_KEYDOWN, VK_BACK);
  EXPECT_EQ(ro->GetText(), L"fixed");
}

TEST_F(EventsTest, ComboRaisesItemSelectOnlyWhenTheSelectionChanges) {
  ASSERT_NE(Build("<Window><VerticalLayout>"
                  "<Combo name=\"cb\" height=\"24\">"
                  "<ListLabelElement text=\"zero\"/><ListLabelElement text=\"one\"/>"
                  "<ListLabelElement text=\"two\" enabled=\"false\"/>"
                  "</Combo><Control/>"
                  "</VerticalLayout></Window>"),
            nullptr);
  auto* cb = static_cast<CComboUI*>(pm.FindControl(L"cb"));
  ASSERT_EQ(cb->GetCount(), 3);
  EXPECT_TRUE(cb->SelectItem(1));
  EXPECT_EQ(cb->GetText(), L"one");
  EXPECT_TRUE(cb->SelectItem(1));  // no change, no notification
  // Asserted, not just expected: the next line calls back(), which needs a message to be there.
  ASSERT_EQ(recorder.Count(L"itemselect:cb"), 1);
  // A reference into msgs, which a later notification may reallocate, so it is read only before
  // the next selection. wParam holds the new index and lParam the previous one, -1 for none.
  const TNotifyUI& n = recorder.msgs.back();
  EXPECT_EQ(n.wParam, 1u);
  EXPECT_EQ(n.lParam, -1);
  EXPECT_FALSE(cb->SelectItem(2));  // disabled item
  // The refused selection still drops the old one, item 1, and raises no "itemselect" for it.
  EXPECT_EQ(cb->GetCurSel(), -1);
  EXPECT_TRUE(cb->SelectItem(0));
  EXPECT_EQ(recorder.Count(L"itemselect:cb"), 2);
  EXPECT_EQ(recorder.msgs.back().lParam, -1);  // the failed selection left none
  pm.SetFocus(cb);
  Key(WM_KEYDOWN, VK_DOWN);
  // Moves from item 0 to 1. Unlike SelectItem(2) above, the next key press towards the disabled
  // item leaves the selection alone.
  EXPECT_EQ(cb->GetCurSel(), 1);
  Key(WM_KEYDOWN, VK_DOWN);  // item 2 is disabled: the selection stays
  EXPECT_EQ(cb->GetCurSel(), 1);
  // A press raises "predropdown" before anything opens.
  recorder.seen.clear();
  Click(cb);
  ASSERT_FALSE(recorder.seen.empty());
  EXPECT_EQ(recorder.Count(L"predropdown:cb"), 1);
}

TEST_F(EventsTest, RemovedControlIsForgottenByTheManager) {
  ASSERT_NE(Build("<Window><VerticalLayout name=\"root\"><Button name=\"b\" height=\"30\"/><Control/>"
                  "</VerticalLayout></Window>"),
            nullptr);
  CControlUI* b = pm.FindControl(L"b");
  pm.SetFocus(b);
  pm.SetTimer(b, 7, 1000);
  // The last argument queues the message instead of delivering it, so it is still waiting when the
  // control is removed.
  pm.SendNotify(b, L"later", 0, 0, true);
  auto* root = static_cast<CContainerUI*>(pm.GetRoot());
  ASSERT_TRUE(root->Remove(b));
  EXPECT_EQ(pm.GetFocus(), nullptr);
  // False means there was no such timer left to stop. After the removal b serves only as a value
  // to pass, and the test does not call into it.
  EXPECT_FALSE(pm.KillTimer(b, 7));
  pm.DrainAsyncNotify();  // the queued notification of the removed control is gone
  EXPECT_EQ(recorder.Count(L"later:b"), 0);
}

}  // namespace
