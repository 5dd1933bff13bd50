// MessageBox: a modal box window on X11, a scripted, journaled answer on the
// headless display.
#include "win32/message_box.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "box_journal.h"
#include "display_backend.h"
#include "message_box_window.h"
#include "win32/text.h"

namespace win32::msgbox {

namespace {

// Answers message boxes: on X11 by handing over to the box window, otherwise by choosing an answer
// without showing anything and writing it to the journal. The choice comes from a queue of
// scripted answers, filled once, either from the environment on first use or by
// SetScriptedAnswers. Each box without a window takes one entry from the queue, and the default
// button stands in when the queue is empty or the entry does not fit. The tables and switches
// below turn box types and answers into names, button lists and defaults. The queue is shared by
// all threads under its own mutex.
struct Script {
  std::mutex m;
  bool loaded = false;
  std::deque<int> answers;
};

Script& TheScript() {
  static auto* s = new Script;
  return *s;
}

// With the script's lock held.
void LoadFromEnvironmentLocked(Script& s) {
  // The flag is set before the variable is read, so the environment counts once at most.
  // SetScriptedAnswers sets it as well, which keeps a later call from adding the environment's
  // answers to the given ones.
  if (s.loaded) return;
  s.loaded = true;
  const char* v = std::getenv(kAnswersVariable);
  if (!v) return;
  std::string list(v);
  size_t pos = 0;
  // Each pass takes the text up to the next comma or the end, then steps past it. For "IDYES,IDNO"
  // the items start at 0 and 6, and the position 11 then exceeds the length 10 and ends the loop.
  // Empty items, such as one after a trailing comma, are skipped.
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string item = list.substr(pos, comma - pos);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.erase(item.begin());
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    if (!item.empty()) {
      if (int a = AnswerFromName(item))
        s.answers.push_back(a);
      else
        std::fprintf(stderr, "msgbox: ignoring unknown answer \"%s\" in %s\n", item.c_str(), kAnswersVariable);
    }
    pos = comma + 1;
  }
}

// The next scripted answer, 0 when the script is used up.
int NextAnswer() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  LoadFromEnvironmentLocked(s);
  if (s.answers.empty()) return 0;
  const int a = s.answers.front();
  s.answers.pop_front();
  return a;
}

struct Named {
  const char* name;
  int id;
};
// The names must stay in upper case, since AnswerFromName converts only its input before
// comparing.
constexpr Named kAnswers[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL},     {"IDABORT", IDABORT},
                              {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE},     {"IDYES", IDYES},
                              {"IDNO", IDNO},       {"IDTRYAGAIN", IDTRYAGAIN}, {"IDCONTINUE", IDCONTINUE}};

}  // namespace

void SetScriptedAnswers(const std::vector<int>& answers) {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  s.loaded = true;
  s.answers.assign(answers.begin(), answers.end());
}

// Returns a copy and uses nothing up. The environment is loaded first, so the result is right even
// before any box has been shown.
std::vector<int> RemainingAnswers() {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.m);
  LoadFromEnvironmentLocked(s);
  return std::vector<int>(s.answers.begin(), s.answers.end());
}

std::string JournalPath() { return win32::ui::JournalFile(); }

int AnswerFromName(std::string_view name) {
  for (const Named& n : kAnswers) {
    // Equal lengths keep the index below inside both strings and stop a mere prefix from matching.
    // The comparison ignores case, and 0 means that no name matched.
    if (name.size() != std::char_traits<char>::length(n.name)) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(name[i])) == n.name[i];
    if (same) return n.id;
  }
  return 0;
}

const char* AnswerName(int answer) {
  for (const Named& n : kAnswers)
    if (n.id == answer) return n.name;
  return "ID?";
}

const char* ButtonsName(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return "OKCANCEL";
    case MB_ABORTRETRYIGNORE: return "ABORTRETRYIGNORE";
    case MB_YESNOCANCEL: return "YESNOCANCEL";
    case MB_YESNO: return "YESNO";
    case MB_RETRYCANCEL: return "RETRYCANCEL";
    case MB_CANCELTRYCONTINUE: return "CANCELTRYCONTINUE";
    default: return "OK";
  }
}

std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

int DefaultButtonOf(UINT type) {
  const std::vector<int> buttons = ButtonsOf(type);
  size_t index = 0;
  switch (type & MB_DEFMASK) {
    case MB_DEFBUTTON2: index = 1; break;
    case MB_DEFBUTTON3: index = 2; break;
    default: break;
  }
  // A default position the box does not have falls back to the first button: MB_YESNO with
  // MB_DEFBUTTON3 asks for index 2 of two buttons and gets IDYES.
  return buttons[index < buttons.size() ? index : 0];
}

}  // namespace win32::msgbox

using namespace win32::msgbox;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::wstring body = text ? text : L"";
  const std::wstring title = caption ? caption : L"Error";
  if (win32::ui::Display().kind() == win32::display::Kind::X11)
    return win32::ui::ShowMessageBoxWindow(owner, body, title, type);
  const std::vector<int> buttons = ButtonsOf(type);
  int answer = DefaultButtonOf(type);
  // The entry is used up even when it does not fit, so later boxes stay in step with the script.
  // IDYES scripted for a plain OK box prints the warning and answers IDOK.
  if (const int scripted = NextAnswer()) {
    bool fits = false;
    for (int b : buttons) fits = fits || b == scripted;
    if (fits)
      answer = scripted;
    else
      std::fprintf(stderr, "msgbox: scripted answer %s does not fit a %s box; taking %s\n", AnswerName(scripted),
                   ButtonsName(type), AnswerName(answer));
  }
  win32::ui::AppendToJournal(title, body, ButtonsName(type), win32::Utf8ToWide(AnswerName(answer)));
  return answer;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::wstring t = win32::Utf8ToWide(text ? text : "");
  // Null must be passed on as null: MessageBoxW then uses its "Error" title, whereas a converted
  // empty string would leave the title blank.
  if (!caption) return MessageBoxW(owner, t.c_str(), nullptr, type);
  const std::wstring c = win32::Utf8ToWide(caption);
  return MessageBoxW(owner, t.c_str(), c.c_str(), type);
}

BOOL MessageBeep(UINT) { return TRUE; }
