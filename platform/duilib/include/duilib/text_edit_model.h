// CTextEditModel: the text, caret and selection of an edit, with the typing
// rules of the edit controls: a character limit, number-only input, read-only
// text, single or multiple lines, and an in-process clipboard.
#pragma once

#include <string>

namespace DuiLib {

class CTextEditModel {
 public:
  const std::wstring& Text() const { return m_text; }
  // Replaces the whole text (not limited: only typing is); the caret goes to
  // the end.
  void SetText(const std::wstring& text);

  int Caret() const { return m_caret; }
  int Anchor() const { return m_anchor; }
  int SelStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
  int SelEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
  bool HasSelection() const { return m_caret != m_anchor; }
  std::wstring SelectedText() const;
  // Windows semantics: end -1 means the end of the text; start -1 removes
  // the selection (the caret stays).
  void SetSel(int start, int end);
  void SelectAll() { SetSel(0, -1); }

  void SetLimit(unsigned limit) { m_limit = limit; }
  unsigned Limit() const { return m_limit; }
  void SetNumberOnly(bool on) { m_numberOnly = on; }
  bool NumberOnly() const { return m_numberOnly; }
  void SetReadOnly(bool on) { m_readOnly = on; }
  bool ReadOnly() const { return m_readOnly; }
  void SetMultiLine(bool on) { m_multiLine = on; }
  bool MultiLine() const { return m_multiLine; }

  // User input; each returns true when the text changed. Read-only text
  // refuses all of them; the limit and number-only rules drop what does not
  // fit.
  bool Type(wchar_t ch);
  bool InsertText(const std::wstring& text);
  bool Backspace();
  bool Delete();
  bool Cut();
  void Copy() const;
  bool Paste();
  // Programmatic replacement of the selection (EM_REPLACESEL): not filtered.
  void ReplaceSel(const std::wstring& text);

  // Caret movement; with extend the selection grows instead of collapsing.
  void MoveLeft(bool extend, bool word = false);
  void MoveRight(bool extend, bool word = false);
  void MoveHome(bool extend);  // start of the line (multi-line) or text
  void MoveEnd(bool extend);
  void MoveUp(bool extend);  // multi-line: the same column one line up
  void MoveDown(bool extend);
  void SetCaret(int pos, bool extend);

  // Process-wide clipboard text shared by all edits.
  static void SetClipboardText(const std::wstring& text);
  static std::wstring ClipboardText();

 private:
  bool InsertFiltered(const std::wstring& text);
  int LineStart(int pos) const;
  int LineEnd(int pos) const;
  void Clamp();

  std::wstring m_text;
  int m_caret = 0;
  int m_anchor = 0;
  unsigned m_limit = 0;  // 0: no limit
  bool m_numberOnly = false;
  bool m_readOnly = false;
  bool m_multiLine = false;
};

}  // namespace DuiLib
