// The skin builder: order of building (children before the parent's own
// attributes, attributes in XML order, DoInit after them), refused children,
// where unknown tags come from, <Default>, <Style>, <Font>, <Include>,
// <Window> attributes, and bad skins reported with file and line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "skin_dir.h"

using namespace DuiLib;

namespace {

// Writes small XML skins to a folder, builds them and checks the resulting control tree, the log
// and the order of calls. Test controls made by the callback record what the builder does to them
// in a trace and a count of destroyed controls, both global because controls can outlive the test
// code that caused them to be made. Build runs a fresh builder and attaches the root to the
// fixture's paint manager, which makes lookup by name possible. Tests that need no manager, or a
// new one for timing, call the builder themselves.
std::vector<std::wstring> g_trace;
int g_destroyed = 0;

// The base class is still called for adding and attributes, so the tree and the names are real.
// Add records before it passes the child on, with the names both controls have at that moment.
class ProbeLayout : public CVerticalLayoutUI {
 public:
  ~ProbeLayout() override { ++g_destroyed; }
  bool Add(CControlUI* c) override {
    g_trace.push_back(L"add:" + c->GetName().str() + L">" + GetName().str());
    return CVerticalLayoutUI::Add(c);
  }
  void SetAttribute(LPCTSTR name, LPCTSTR value) override {
    g_trace.push_back(std::wstring(L"attr:") + name + L"=" + value);
    CVerticalLayoutUI::SetAttribute(name, value);
  }
  void DoInit() override { g_trace.push_back(L"init:" + GetName().str()); }
};

// Accepts one child only, like a centring layout.
class OneChildLayout : public CHorizontalLayoutUI {
 public:
  bool Add(CControlUI* c) override {
    // False tells the builder that the child was not taken and stays the caller's to free.
    if (!c || GetCount() >= 1) return false;
    return CHorizontalLayoutUI::Add(c);
  }
};

class CountedLabel : public CLabelUI {
 public:
  ~CountedLabel() override { ++g_destroyed; }
};

struct Callback : IDialogBuilderCallback {
  // Tags in the order in which they were asked for, including those answered with null.
  std::vector<std::wstring> asked;
  CControlUI* CreateControl(LPCTSTR cls) override {
    asked.push_back(cls);
    if (CompareNoCase(cls, L"Probe") == 0) return new ProbeLayout();
    if (CompareNoCase(cls, L"OneChild") == 0) return new OneChildLayout();
    if (CompareNoCase(cls, L"Counted") == 0) return new CountedLabel();
    if (CompareNoCase(cls, L"Both") == 0) return new CLabelUI();  // wins over the factory
    return nullptr;
  }
};

CControlUI* MakeFactoryButton() { return new CButtonUI(); }

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous fixture's manager destroys its controls after that test's body, which still
    // adds to the count.
    g_trace.clear();
    g_destroyed = 0;
  }
  // The builder lives only for this call, so its message is kept for the test. The manager takes
  // over the attached root; a null root is left unattached and returned for the test to judge.
  CControlUI* Build(const std::string& file) {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(win32::Utf8ToWide(file).c_str(), nullptr, &callback, &pm);
    if (root) pm.AttachDialog(root);
    lastError = builder.GetLastErrorMessage();
    return root;
  }
  duilib_test::SkinDir skin;
  Callback callback;
  CPaintManagerUI pm;
  CDuiString lastError;
};

TEST_F(BuilderTest, ChildrenComeBeforeAttributesWhichFollowXmlOrderAndDoInitComesLast) {
  skin.Write("order.xml",
             "<Window size=\"400,300\">\n"
             "  <Probe name=\"outer\" b=\"2\" a=\"1\">\n"
             "    <Probe name=\"inner\" c=\"3\"/>\n"
             "  </Probe>\n"
             "</Window>\n");
  ASSERT_NE(Build("order.xml"), nullptr);
  // The parent's name is empty in add:inner> because its attributes have not been applied yet. The
  // outer b before a shows XML order rather than sorted order, and both inits follow the last
  // attribute, child first. No add is recorded for outer: it is the root, as Window makes no
  // control.
  std::vector<std::wstring> expected = {L"attr:name=inner", L"attr:c=3",   L"add:inner>",  L"attr:name=outer",
                                        L"attr:b=2",        L"attr:a=1",   L"init:inner", L"init:outer"};
  EXPECT_EQ(g_trace, expected);
}

TEST_F(BuilderTest, RefusedChildIsDroppedAndFreed) {
  skin.Write("refuse.xml",
             "<Window><OneChild name=\"c\"><Counted name=\"first\"/><Counted name=\"second\"/></OneChild></Window>");
  CControlUI* root = Build("refuse.xml");
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<CContainerUI*>(root->GetInterface(DUI_CTR_CONTAINER));
  ASSERT_EQ(layout->GetCount(), 1);
  EXPECT_EQ(layout->GetItemAt(0)->GetName(), L"first");
  // One destruction is the refused second label; the first is still in the tree.
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(pm.FindControl(L"second"), nullptr);
}

TEST_F(BuilderTest, UnknownTagsGoToTheCallbackThenToRegistrations) {
  // Registrations go to a process-wide instance and stay after this test. Both is also known to
  // the callback, whose label has no button interface, so a null there tells which source won.
  CControlFactory::GetInstance()->RegistControl(L"FactoryOnly", &MakeFactoryButton);
  CControlFactory::GetInstance()->RegistControl(L"Both", &MakeFactoryButton);
  skin.Write("lookup.xml",
             "<Window><VerticalLayout>\n"
             "  <FactoryOnly name=\"f\"/>\n"
             "  <Both name=\"b\"/>\n"
             "  <Label name=\"builtin\"/>\n"
             "</VerticalLayout></Window>");
  ASSERT_NE(Build("lookup.xml"), nullptr);
  ASSERT_NE(pm.FindControl(L"f"), nullptr);
  EXPECT_NE(pm.FindControl(L"f")->GetInterface(DUI_CTR_BUTTON), nullptr);
  EXPECT_EQ(pm.FindControl(L"b")->GetInterface(DUI_CTR_BUTTON), nullptr);  // the callback's label
  // Built-in tags never reach the callback.
  EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"FactoryOnly", L"Both"}));
}

TEST_F(BuilderTest, DefaultsStylesFontsAndWindowAttributes) {
  skin.Write("res.xml",
             "<Window size=\"640,480\" caption=\"0,0,0,32\" mininfo=\"320,200\" roundcorner=\"4,6\">\n"
             "  <Font id=\"5\" name=\"DejaVu Sans\" size=\"12\"/>\n"
             "  <Font id=\"7\" name=\"DejaVu Sans\" size=\"14\" bold=\"true\"/>\n"
             "  <Default name=\"Button\" value=\"height=&quot;30&quot; text=&quot;dflt&quot;\"/>\n"
             "  <Style name=\"wide\" value=\"width=&quot;77&quot; font=&quot;7&quot;\"/>\n"
             "  <VerticalLayout>\n"
             "    <Button name=\"btn\" text=\"own\"/>\n"
             "    <Label name=\"styleFirst\" style=\"wide\" width=\"10\"/>\n"
             "    <Label name=\"styleLast\" width=\"10\" style=\"wide\"/>\n"
             "    <Label name=\"noStyle\" style=\"missing\"/>\n"
             "  </VerticalLayout>\n"
             "</Window>");
  ASSERT_NE(Build("res.xml"), nullptr);
  auto* btn = static_cast<CButtonUI*>(pm.FindControl(L"btn"));
  EXPECT_EQ(btn->GetFixedHeight(), 30);
  // The default's text is applied before the control's own, so the own text stays while the height
  // of 30 comes through.
  EXPECT_EQ(btn->GetText(), L"own");
  // A style takes effect at its place among the attributes: style and then width gives 10, width
  // and then style gives 77.
  EXPECT_EQ(pm.FindControl(L"styleFirst")->GetFixedWidth(), 10);
  EXPECT_EQ(pm.FindControl(L"styleLast")->GetFixedWidth(), 77);
  EXPECT_EQ(static_cast<CLabelUI*>(pm.FindControl(L"styleLast"))->GetFont(), 7);
  // A style that does not exist is logged, yet the build goes on.
  EXPECT_TRUE(skin.LogContains(L"missing"));
  TFontInfo* f7 = pm.GetFontInfo(7);
  EXPECT_TRUE(f7->bBold);
  EXPECT_EQ(f7->iSize, 14);
  EXPECT_GT(pm.GetFontInfo(7)->tm.tmHeight, pm.GetFontInfo(5)->tm.tmHeight);
  EXPECT_EQ(pm.GetInitSize().cx, 640);
  EXPECT_EQ(pm.GetInitSize().cy, 480);
  EXPECT_EQ(pm.GetCaptionRect().bottom, 32);
  EXPECT_EQ(pm.GetMinInfo().cx, 320);
  EXPECT_EQ(pm.GetRoundCorner().cy, 6);
}

TEST_F(BuilderTest, IncludeBuildsTheFileIntoTheParentCountTimes) {
  skin.Write("pages/row.xml", "<HorizontalLayout name=\"row\"><Label name=\"cell\"/></HorizontalLayout>");
  // Three copies take positions 0 to 2, so the label after the include lands at 3. The backslash
  // in the source path has to find a file written with a slash.
  skin.Write("main.xml",
             "<Window><VerticalLayout name=\"page\"><Include source=\"pages\\row.xml\" count=\"3\"/>"
             "<Label name=\"after\"/></VerticalLayout></Window>");
  CControlUI* root = Build("main.xml");
  ASSERT_NE(root, nullptr);
  auto* page = static_cast<CContainerUI*>(root->GetInterface(DUI_CTR_CONTAINER));
  ASSERT_EQ(page->GetCount(), 4);
  EXPECT_EQ(page->GetItemAt(2)->GetName(), L"row");
  EXPECT_EQ(page->GetItemAt(3)->GetName(), L"after");
}

struct BadSkin {
  const char* name;
  const char* text;  // null: the file does not exist
  const wchar_t* expect;
  // True where the XML can be read: one faulty tag, image or include does not cost the rest of the
  // tree.
  bool buildsRoot;
};

class BadSkinTest : public BuilderTest, public ::testing::WithParamInterface<BadSkin> {};

TEST_P(BadSkinTest, IsReportedWithFileAndLineAndNeverCrashes) {
  const BadSkin& c = GetParam();
  std::string file = std::string(c.name) + ".xml";
  if (c.text) skin.Write(file, c.text);
  CControlUI* root = Build(file);
  EXPECT_EQ(root != nullptr, c.buildsRoot);
  // Asserted, since the messages below read the first log entry.
  ASSERT_FALSE(skin.log().empty());
  EXPECT_TRUE(skin.LogContains(win32::Utf8ToWide(file))) << win32::WideToUtf8(skin.log().front());
  EXPECT_TRUE(skin.LogContains(c.expect)) << win32::WideToUtf8(skin.log().front());
  EXPECT_FALSE(lastError.IsEmpty());
}

// Reported lines count from 1: Gizmo stands after Window, VerticalLayout and an empty line, hence
// 4. The loop file includes itself, and the depth limit ends that while the root is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSkinTest,
    ::testing::Values(BadSkin{"missing", nullptr, L"not found", false},
                      BadSkin{"malformed", "<Window>\n<VerticalLayout>\n<Label text=\"x\">\n</Window>", L"malformed.xml:", false},
                      BadSkin{"unknown", "<Window>\n<VerticalLayout>\n\n<Gizmo/>\n</VerticalLayout></Window>",
                              L"unknown.xml:4: unknown control tag <Gizmo>", true},
                      BadSkin{"image", "<Window>\n<Button normalimage=\"file='res/none.png' corner='1,1,1,1'\"/></Window>",
                              L"image.xml:2: image 'res/none.png'", true},
                      BadSkin{"loop", "<Window><VerticalLayout><Include source=\"loop.xml\"/></VerticalLayout></Window>",
                              L"nested too deeply", true}),
    [](const ::testing::TestParamInfo<BadSkin>& info) { return std::string(info.param.name); });

TEST_F(BuilderTest, UnknownAttributesAreIgnored) {
  skin.Write("attrs.xml", "<Window><Label name=\"l\" frobnicate=\"7\" width=\"12\"/></Window>");
  CControlUI* root = Build("attrs.xml");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetFixedWidth(), 12);
  // An attribute that a control does not know is not even logged, and the one after it still
  // applies.
  EXPECT_TRUE(skin.log().empty());
}

TEST_F(BuilderTest, WithoutAParentTheFirstControlIsReturnedAndEveryOtherFreed) {
  skin.Write("two.xml", "<Counted name=\"copy\"/>");
  skin.Write("tops.xml",
             "<Window><Counted name=\"first\"/><Counted name=\"second\"/>"
             "<Include source=\"two.xml\" count=\"2\"/></Window>");
  CDialogBuilder builder;
  // Without a manager the caller owns the returned control and has to delete it.
  CControlUI* first = builder.Create(L"tops.xml", nullptr, &callback, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), L"first");
  EXPECT_EQ(g_destroyed, 3);  // "second" and both copies
  delete first;
  EXPECT_EQ(g_destroyed, 4);
}

// A count is bounded, also when nested includes multiply it; what is left
// out is reported. 0 or less builds nothing.
struct IncludeCountCase {
  const char* name;
  // Counts are text because they are pasted into the XML, so huge and negative ones reach the
  // builder's own parsing.
  const char* outerCount;
  const char* innerCount;
  int expectedRows;
  bool reported;
};

class IncludeCountTest : public BuilderTest, public ::testing::WithParamInterface<IncludeCountCase> {};

TEST_P(IncludeCountTest, BuildsAtMostTheBoundOfCopies) {
  const IncludeCountCase& c = GetParam();
  skin.Write("cell.xml", "<Label/>");
  skin.Write("row.xml", std::string("<HorizontalLayout><Include source=\"cell.xml\" count=\"") + c.innerCount +
                            "\"/></HorizontalLayout>");
  skin.Write("grid.xml", std::string("<Window><VerticalLayout><Include source=\"row.xml\" count=\"") +
                             c.outerCount + "\"/></VerticalLayout></Window>");
  CControlUI* root = Build("grid.xml");
  ASSERT_NE(root, nullptr);
  auto* grid = static_cast<CContainerUI*>(root->GetInterface(DUI_CTR_CONTAINER));
  int cells = 0;
  for (int i = 0; i < grid->GetCount(); ++i)
    cells += static_cast<CContainerUI*>(grid->GetItemAt(i)->GetInterface(DUI_CTR_CONTAINER))->GetCount();
  EXPECT_EQ(grid->GetCount(), c.expectedRows);
  EXPECT_LE(cells, CDialogBuilder::kMaxIncludeCopies);
  EXPECT_EQ(skin.LogContains(L"limited to"), c.reported);
}

// 20 rows of 30 give 600 cells without a report. With 200 by 200 the rows are complete and the
// limit cuts cells instead. A count of 0 or -3 still leaves a root, with nothing in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeCountTest,
    ::testing::Values(IncludeCountCase{"WithinTheBound", "20", "30", 20, false},
                      IncludeCountCase{"OneCountTooLarge", "1000000000", "1", CDialogBuilder::kMaxIncludeCopies, true},
                      IncludeCountCase{"NestedCountsMultiply", "200", "200", 200, true},
                      IncludeCountCase{"ZeroAndNegative", "0", "5", 0, false},
                      IncludeCountCase{"Negative", "-3", "5", 0, false}),
    [](const ::testing::TestParamInfo<IncludeCountCase>& info) { return std::string(info.param.name); });

// Building grows with the number of controls, not with its square: eight
// times the labels take well under the 64 times a quadratic build would.
TEST_F(BuilderTest, ALargeSkinBuildsInLinearTime) {
  auto seconds = [&](int labels) {
    std::string text = "<Window><VerticalLayout>";
    for (int i = 0; i < labels; ++i) text += "<Label/>";
    text += "</VerticalLayout></Window>";
    const std::string file = "labels" + std::to_string(labels) + ".xml";
    skin.Write(file, text);
    // Timing starts after the file is written and ends before the manager is destroyed, so it
    // covers reading, building and attaching.
    const auto start = std::chrono::steady_clock::now();
    CPaintManagerUI window;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(win32::Utf8ToWide(file).c_str(), nullptr, &callback, &window);
    window.AttachDialog(root);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(static_cast<CContainerUI*>(root->GetInterface(DUI_CTR_CONTAINER))->GetCount(), labels);
    return took.count();
  };
  seconds(1000);  // warms the allocator and the file cache
  const double small = seconds(5000);
  const double large = seconds(40000);
  // Linear growth would give 8 times the small time; 24 leaves room for noise and still fails at
  // 64. The floor of 1 ms keeps the limit at 24 ms or more when the small build is very quick.
  EXPECT_LT(large, 24 * std::max(small, 1e-3)) << "5,000 labels: " << small << " s, 40,000: " << large << " s";
}

}  // namespace
