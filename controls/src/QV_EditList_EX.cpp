/*
 * Shows a two-line header above a pool of QV_EditBar_EX rows whose columns depend on the table
 * type. SetTableType chooses the header cells and restyles the existing bars; SetRows then fills
 * bars from index 0, hides the surplus and sizes the inner layout by counting lines of 40. The
 * extended firmware flag adds the upper header line and the S columns in type 4. Presses on Set or
 * Reset arrive in DoEvent, which sends the row read back from the bar.
 */
#include "controls/QV_EditList_EX.h"

#include "controls/ExtSarFirmware.h"

using namespace DuiLib;

namespace {

struct HeaderSpec {
  const wchar_t* text;
  int width;  // 0: the rest of the line
};

// Apart from the 125 wide default column, these widths repeat those of the bar's cells and have to
// change together with them.
constexpr HeaderSpec kLine2[QV_EditList_EX::kHCount] = {
    {L"NO.", 40},    {L"RAT", 90},    {L"Band", 0},   {L"ANT_0", 125}, {L"ANT_1", 111},
    {L"ANT_2", 125}, {L"ANT_3", 111}, {L"", 125},     {L"ANT_0", 80},  {L"ANT_1", 80},
    {L"ANT_2", 80},  {L"ANT_3", 90},  {L"Set", 80},   {L"", 80}};

// Each title spans a group of columns below: 472 is 125 + 111 + 125 + 111, and 330 is 80 + 80 + 80
// + 90. The last 80 stands over Set, and the first cell covers the rest.
constexpr HeaderSpec kLine1[4] = {{L"", 0}, {L"Spec target power", 472}, {L"DPR power setting", 330}, {L"", 80}};

// Header index to the cell of header line 2.
constexpr QV_EditList_EX::HeaderCell kByIndex[QV_EditList_EX::kHeaderTexts] = {
    QV_EditList_EX::kHNumber, QV_EditList_EX::kHRat, QV_EditList_EX::kHBand, QV_EditList_EX::kHDefault,
    QV_EditList_EX::kHV0,     QV_EditList_EX::kHV2,  QV_EditList_EX::kHV1,   QV_EditList_EX::kHV3,
    QV_EditList_EX::kHSet,    QV_EditList_EX::kHReset};

}  // namespace

QV_EditList_EX::QV_EditList_EX()
    : m_pInner(new CCst_VerticalLayoutUI),
      m_pHeaderLine1(new CCst_HorizontalLayoutUI),
      m_pHeaderLine2(new CCst_HorizontalLayoutUI) {
  Add(m_pInner);
  // Lifts the height limit far above what long tables need; 300 one-line rows already take more
  // than 12000.
  m_pInner->SetMaxHeight(9999999);
  m_pInner->Add(m_pHeaderLine1);
  m_pInner->Add(m_pHeaderLine2);
  m_pHeaderLine1->SetFixedHeight(40);
  m_pHeaderLine2->SetFixedHeight(40);
  for (int i = 0; i < 4; ++i) {
    m_pHeader1[i] = new CCst_LabelUI;
    m_pHeaderLine1->Add(m_pHeader1[i]);
  }
  for (int i = 0; i < kHCount; ++i) {
    m_pHeader2[i] = new CCst_LabelUI;
    m_pHeaderLine2->Add(m_pHeader2[i]);
  }
}

QV_EditList_EX::~QV_EditList_EX() = default;

LPCTSTR QV_EditList_EX::GetClass() const { return L"QV_EditList_EX"; }

LPVOID QV_EditList_EX::GetInterface(LPCTSTR pstrName) {
  if (pstrName &&
      (CompareNoCase(pstrName, L"QV_EditList_EX") == 0 || CompareNoCase(pstrName, L"Cst_VerticalLayout") == 0))
    return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

void QV_EditList_EX::DoInit() {
  auto style = [](CCst_LabelUI* cell, const HeaderSpec& spec) {
    cell->SetText(spec.text);
    if (spec.width > 0) cell->SetFixedWidth(spec.width);
    cell->SetAttribute(L"textcolor", L"#FFFFFFFF");
    cell->SetAttribute(L"align", L"center");
    cell->SetAttribute(L"font", L"7");
    cell->SetAttribute(L"bordersize", L"0,0,2,2");
    cell->SetAttribute(L"bordercolor", L"#FFFFFFFF");
  };
  for (int i = 0; i < 4; ++i) style(m_pHeader1[i], kLine1[i]);
  for (int i = 0; i < kHCount; ++i) style(m_pHeader2[i], kLine2[i]);
  // These two columns belong to type 3, which makes them visible.
  m_pHeader2[kHDefault]->SetVisible(false);
  m_pHeader2[kHReset]->SetVisible(false);
  EnableScrollBar(true, false);
}

// Gives null outside the range. The two setters below stay inside it and so use the result
// unchecked.
CCst_LabelUI* QV_EditList_EX::HeaderByIndex(int index) const {
  return index >= 0 && index < kHeaderTexts ? m_pHeader2[kByIndex[index]] : nullptr;
}

// The texts follow the order of kByIndex, not that of the screen: entry 5 goes to V2 and entry 6
// to V1.
void QV_EditList_EX::SetHeaderTexts(const std::array<CStringW, kHeaderTexts>& texts) {
  for (int i = 0; i < kHeaderTexts; ++i) HeaderByIndex(i)->SetText(texts[static_cast<size_t>(i)]);
}

void QV_EditList_EX::SetHeaderToolTips(const std::array<CStringW, kHeaderTexts>& tips) {
  for (int i = 0; i < kHeaderTexts; ++i) HeaderByIndex(i)->SetToolTip(tips[static_cast<size_t>(i)]);
}

bool QV_EditList_EX::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

// Creates missing bars up to the index and applies the table type to the fetched one, with
// whatever flags its last row left.
QV_EditBar_EX* QV_EditList_EX::GetBar(int index) {
  if (index < 0) return nullptr;
  while (static_cast<int>(m_bars.size()) <= index) {
    auto* bar = new QV_EditBar_EX;
    m_bars.push_back(bar);
    m_pInner->Add(bar);
    bar->OnEvent += MakeDelegate(this, &QV_EditList_EX::ForwardEvent);
  }
  QV_EditBar_EX* bar = m_bars[static_cast<size_t>(index)];
  bar->SetTableType(m_nTableType);
  return bar;
}

// Only 2, 3 and 4 change the type and the header; with any other value the bars are just restyled
// with the type already set.
void QV_EditList_EX::SetTableType(int type) {
  auto show = [&](std::initializer_list<HeaderCell> cells, bool visible) {
    for (HeaderCell c : cells) m_pHeader2[c]->SetVisible(visible);
  };
  switch (type) {
    case 2:
      m_nTableType = type;
      show({kHV0, kHV1, kHV2, kHV3}, true);
      m_pHeaderLine1->SetVisible(false);
      show({kHS0, kHS1, kHS2, kHS3}, false);
      break;
    case 3:
      m_nTableType = type;
      show({kHV0, kHDefault, kHReset}, true);
      show({kHV1, kHV2, kHV3}, false);
      m_pHeaderLine1->SetVisible(false);
      show({kHS0, kHS1, kHS2, kHS3}, false);
      break;
    case 4:
      m_nTableType = type;
      show({kHV0, kHV1, kHV2, kHV3}, true);
      m_pHeaderLine1->SetVisible(false);
      show({kHS0, kHS1, kHS2, kHS3}, false);
      // The flag is read at the time of the call, and only type 4 looks at it.
      if (g_bExtSarFirmware.load() != 0) {
        m_pHeaderLine1->SetVisible(true);
        for (CCst_LabelUI* cell : m_pHeader1) cell->SetVisible(true);
        show({kHS0, kHS1, kHS2, kHS3}, true);
      }
      break;
    default:
      break;
  }
  // GetBar is called for its side effect, which gives each existing bar the new type.
  for (size_t i = 0; i < m_bars.size(); ++i) GetBar(static_cast<int>(i));
}

// The rows are not const because each bar writes its number, counted from 1, into its row.
void QV_EditList_EX::SetRows(std::vector<QV_EditListExRow>& rows) {
  // Bars that get a row are shown again below; only the others are hidden
  // (and take the type when they are fetched).
  for (size_t i = rows.size(); i < m_bars.size(); ++i) GetBar(static_cast<int>(i))->SetVisible(false);
  while (m_bars.size() < rows.size()) GetBar(static_cast<int>(m_bars.size()));
  int twoLineRows = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    QV_EditListExRow& row = rows[i];
    // SetRow has to come first: it sets the band flags and S texts that decide the colours of type
    // 4.
    m_bars[i]->SetRow(&row, static_cast<int>(i) + 1, m_nTableType);
    // The type now applies with the row's flags.
    m_bars[i]->KeepTableType(m_nTableType);
    m_bars[i]->SetVisible(true);
    if (!row.texts[QV_EditListExRow::kRat2].IsEmpty()) ++twoLineRows;
  }
  // One line for each row, one more for each row with a second line, one for the header and
  // another for type 4. Three rows, one of them with two lines, give 3 + 1 + 1 + 1 = 6 lines in
  // type 4, a height of 240.
  const int lines = static_cast<int>(rows.size()) + (m_nTableType == 4 ? 1 : 0) + twoLineRows + 1;
  m_pInner->SetFixedHeight(lines * 40);
  NeedUpdate();
}

// Appends the visible bars' rows to the vector, which is not cleared first. Values still parked in
// a bar are included.
void QV_EditList_EX::GetRows(std::vector<QV_EditListExRow>& rows) const {
  for (QV_EditBar_EX* bar : m_bars) {
    if (!bar->IsVisible()) continue;
    QV_EditListExRow row;
    bar->GetRow(row);
    rows.push_back(row);
  }
}

void QV_EditList_EX::DoEvent(TEventUI& event) {
  const CDuiString name = event.pSender ? event.pSender->GetName() : CDuiString();
  const bool set = name == QV_EditBar_EX::kSetButtonName;
  const bool reset = name == QV_EditBar_EX::kResetButtonName;
  // A press on either button stops here and does not reach the base class, even if no bar is found
  // above it.
  if (event.Type == UIEVENT_BUTTONDOWN && (set || reset)) {
    // button, cell, frame, bar
    CControlUI* cell = event.pSender->GetParent();
    CControlUI* frame = cell ? cell->GetParent() : nullptr;
    auto* bar = frame ? dynamic_cast<QV_EditBar_EX*>(frame->GetParent()) : nullptr;
    if (bar && m_pManager) {
      // Sent asynchronously, so the row lives on the heap beyond this call and is not freed here.
      auto* row = new QV_EditListExRow;
      bar->GetRow(*row);
      m_pManager->SendNotify(this, set ? kSetNotification : kResetNotification, reinterpret_cast<WPARAM>(row), 0,
                             true);
    }
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}
