/*
 * Holds the text, caret and selection of an edit field without any drawing. The selection lies
 * between m_anchor and m_caret, both indexes into m_text, and is empty when they meet. User edits
 * check m_readOnly and mostly go through InsertFiltered, which applies the character rules and the
 * length limit, while SetText and ReplaceSel write directly. Caret moves end in SetCaret, which
 * clamps, and they treat a \r\n pair as one step.
 */
#include "duilib/text_edit_model.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

namespace DuiLib {

namespace {
std::mutex& ClipboardMutex() {
  static std::mutex m;
  return m;
}
// One string shared by the models in the program, not the system clipboard; both accessors take
// the mutex and copy the text under it.
std::wstring& ClipboardStore() {
  static std::wstring text;
  return text;
}
}  // namespace

void CTextEditModel::SetClipboardText(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(ClipboardMutex());
  ClipboardStore() = text;
}

std::wstring CTextEditModel::ClipboardText() {
  std::lock_guard<std::mutex> lock(ClipboardMutex());
  return ClipboardStore();
}

void CTextEditModel::SetText(const std::wstring& text) {
  m_text = text;
  m_caret = m_anchor = static_cast<int>(m_text.size());
}

std::wstring CTextEditModel::SelectedText() const {
  return m_text.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelEnd() - SelStart()));
}

void CTextEditModel::Clamp() {
  int n = static_cast<int>(m_text.size());
  m_caret = std::clamp(m_caret, 0, n);
  m_anchor = std::clamp(m_anchor, 0, n);
}

// A negative start drops the selection and keeps the caret; a negative or too large end means the
// end of the text, so (0, -1) selects everything. The caret goes to end, even when that lies
// before start.
void CTextEditModel::SetSel(int start, int end) {
  int n = static_cast<int>(m_text.size());
  if (start < 0) {
    m_anchor = m_caret;
    return;
  }
  if (end < 0 || end > n) end = n;
  m_anchor = std::min(start, n);
  m_caret = end;
  Clamp();
}

// Filters the input, cuts it to the limit and puts it in place of the selection. Empty input with
// a selection deletes it, which Backspace, Delete and Cut rely on. Returns false when there is
// nothing to insert or delete.
bool CTextEditModel::InsertFiltered(const std::wstring& input) {
  std::wstring text;
  for (size_t i = 0; i < input.size(); ++i) {
    wchar_t c = input[i];
    if (!m_multiLine && (c == L'\r' || c == L'\n')) continue;
    if (m_numberOnly && !(c >= L'0' && c <= L'9')) continue;
    // A lone \n becomes \r\n, while an existing pair is left as it is.
    if (m_multiLine && c == L'\n' && (text.empty() || text.back() != L'\r')) text.push_back(L'\r');
    text.push_back(c);
  }
  // Selected characters are about to go, so they do not count. With limit 5 and "bc" selected in
  // "abcd", 2 are kept and 3 fit: "wxyz" is cut to "wxy", giving "awxyd".
  size_t keep = m_text.size() - static_cast<size_t>(SelEnd() - SelStart());
  if (m_limit > 0) {
    size_t room = keep >= m_limit ? 0 : m_limit - keep;
    if (text.size() > room) text.resize(room);
  }
  if (text.empty() && !HasSelection()) return false;
  int start = SelStart();
  m_text.replace(static_cast<size_t>(start), static_cast<size_t>(SelEnd() - start), text);
  m_caret = m_anchor = start + static_cast<int>(text.size());
  return true;
}

bool CTextEditModel::Type(wchar_t ch) {
  if (m_readOnly) return false;
  // Enter arrives as \r; as \n it passes the checks below and InsertFiltered restores the pair.
  if (ch == L'\r') ch = L'\n';
  if (ch < 0x20 && ch != L'\n' && ch != L'\t') return false;
  if (ch == L'\n' && !m_multiLine) return false;
  return InsertFiltered(std::wstring(1, ch));
}

bool CTextEditModel::InsertText(const std::wstring& text) {
  if (m_readOnly) return false;
  return InsertFiltered(text);
}

bool CTextEditModel::Backspace() {
  if (m_readOnly) return false;
  if (HasSelection()) return InsertFiltered(L"");
  if (m_caret == 0) return false;
  int from = m_caret - 1;
  // Take both halves of a line break, or a stray \r would stay behind.
  if (from > 0 && m_text[static_cast<size_t>(from)] == L'\n' && m_text[static_cast<size_t>(from - 1)] == L'\r') --from;
  m_text.erase(static_cast<size_t>(from), static_cast<size_t>(m_caret - from));
  m_caret = m_anchor = from;
  return true;
}

bool CTextEditModel::Delete() {
  if (m_readOnly) return false;
  if (HasSelection()) return InsertFiltered(L"");
  int n = static_cast<int>(m_text.size());
  if (m_caret >= n) return false;
  int to = m_caret + 1;
  if (to < n && m_text[static_cast<size_t>(m_caret)] == L'\r' && m_text[static_cast<size_t>(to)] == L'\n') ++to;
  m_text.erase(static_cast<size_t>(m_caret), static_cast<size_t>(to - m_caret));
  // The caret and anchor stay put, because the removed text lies after them.
  return true;
}

bool CTextEditModel::Cut() {
  if (m_readOnly || !HasSelection()) return false;
  // Must come before the removal, which empties the selection.
  Copy();
  return InsertFiltered(L"");
}

void CTextEditModel::Copy() const {
  if (HasSelection()) SetClipboardText(SelectedText());
}

bool CTextEditModel::Paste() {
  if (m_readOnly) return false;
  return InsertFiltered(ClipboardText());
}

// Ignores read-only mode, the character filter and the limit.
void CTextEditModel::ReplaceSel(const std::wstring& text) {
  int start = SelStart();
  m_text.replace(static_cast<size_t>(start), static_cast<size_t>(SelEnd() - start), text);
  m_caret = m_anchor = start + static_cast<int>(text.size());
}

void CTextEditModel::SetCaret(int pos, bool extend) {
  m_caret = pos;
  if (!extend) m_anchor = m_caret;
  Clamp();
}

// Without extend, a selection collapses to its start instead of moving. By word, it skips spaces
// and then the word before them: in "one two" the caret goes from 7 to 4, then to 0.
void CTextEditModel::MoveLeft(bool extend, bool word) {
  if (!extend && HasSelection()) {
    SetCaret(SelStart(), false);
    return;
  }
  int p = m_caret;
  if (p > 0) {
    --p;
    if (p > 0 && m_text[static_cast<size_t>(p)] == L'\n' && m_text[static_cast<size_t>(p - 1)] == L'\r') --p;
    if (word) {
      while (p > 0 && std::iswspace(m_text[static_cast<size_t>(p)])) --p;
      while (p > 0 && !std::iswspace(m_text[static_cast<size_t>(p - 1)])) --p;
    }
  }
  SetCaret(p, extend);
}

// By word, it passes the rest of the word and the spaces after it: in "one two" from 0 to 4.
void CTextEditModel::MoveRight(bool extend, bool word) {
  if (!extend && HasSelection()) {
    SetCaret(SelEnd(), false);
    return;
  }
  int n = static_cast<int>(m_text.size());
  int p = m_caret;
  if (p < n) {
    if (m_text[static_cast<size_t>(p)] == L'\r' && p + 1 < n && m_text[static_cast<size_t>(p + 1)] == L'\n') ++p;
    ++p;
    if (word) {
      while (p < n && !std::iswspace(m_text[static_cast<size_t>(p)])) ++p;
      while (p < n && std::iswspace(m_text[static_cast<size_t>(p)])) ++p;
    }
  }
  SetCaret(p, extend);
}

int CTextEditModel::LineStart(int pos) const {
  if (!m_multiLine) return 0;
  while (pos > 0 && m_text[static_cast<size_t>(pos - 1)] != L'\n') --pos;
  return pos;
}

// Stops before \r as well as \n, so the caret does not land inside a pair.
int CTextEditModel::LineEnd(int pos) const {
  int n = static_cast<int>(m_text.size());
  if (!m_multiLine) return n;
  while (pos < n && m_text[static_cast<size_t>(pos)] != L'\n' && m_text[static_cast<size_t>(pos)] != L'\r') ++pos;
  return pos;
}

void CTextEditModel::MoveHome(bool extend) { SetCaret(LineStart(m_caret), extend); }
void CTextEditModel::MoveEnd(bool extend) { SetCaret(LineEnd(m_caret), extend); }

// Keeps the column, shortened to the line above. In "ab\r\nwxyz" from caret 8 the column is 4, the
// upper line ends at 2, and the caret goes to 2. The column is not remembered for the next move.
// On the first line the caret goes to 0.
void CTextEditModel::MoveUp(bool extend) {
  int start = LineStart(m_caret);
  if (start == 0) {
    SetCaret(0, extend);
    return;
  }
  int column = m_caret - start;
  int prevEnd = start - 1;
  if (prevEnd > 0 && m_text[static_cast<size_t>(prevEnd)] == L'\n' && m_text[static_cast<size_t>(prevEnd - 1)] == L'\r')
    --prevEnd;
  int prevStart = LineStart(prevEnd);
  SetCaret(std::min(prevStart + column, prevEnd), extend);
}

// On the last line, and in single-line mode, the caret goes to the end of the text.
void CTextEditModel::MoveDown(bool extend) {
  int n = static_cast<int>(m_text.size());
  int start = LineStart(m_caret);
  int end = LineEnd(m_caret);
  if (end >= n) {
    SetCaret(n, extend);
    return;
  }
  int column = m_caret - start;
  int nextStart = end;
  // Steps over \r\n, or either character alone, to the next line's start.
  if (nextStart < n && m_text[static_cast<size_t>(nextStart)] == L'\r') ++nextStart;
  if (nextStart < n && m_text[static_cast<size_t>(nextStart)] == L'\n') ++nextStart;
  SetCaret(std::min(nextStart + column, LineEnd(nextStart)), extend);
}

}  // namespace DuiLib
