// Message boxes. On the X11 display a box is a real modal window with its
// buttons. On the headless display no one can answer, so a box never
// blocks: it takes the next scripted answer ($KT590_MSGBOX_ANSWERS, a comma-
// separated list such as "IDYES,IDCANCEL", used in order, or the list set
// with SetScriptedAnswers), else its default button, and every box is
// appended to the journal ($KT590_MSGBOX_JOURNAL, default
// <host root>/msgbox-journal.txt) as one line of four tab-separated fields:
//   caption, text, buttons (OK, OKCANCEL, YESNO, ...), answer (IDOK, ...)
// Tabs, line ends and backslashes in the caption and text are written as
// \t, \n, \r and \\.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"
#include "win32/window_messages.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Shows the box and returns the id of the button chosen (IDOK, IDCANCEL,
// IDYES, IDNO, ...). The owner, when given, is disabled while the box is up.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Narrow texts are UTF-8.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}
// Makes no sound.
BOOL MessageBeep(UINT type);

namespace win32::msgbox {

inline constexpr const char* kAnswersVariable = "KT590_MSGBOX_ANSWERS";
inline constexpr const char* kJournalVariable = "KT590_MSGBOX_JOURNAL";

// Replaces the scripted answers (the environment's list is read once, at the
// first box, unless answers were set here before).
void SetScriptedAnswers(const std::vector<int>& answers);
// The answers not used yet.
std::vector<int> RemainingAnswers();
// Where the journal is written now.
std::string JournalPath();

// "IDOK" <-> IDOK and so on; 0 for an unknown name.
int AnswerFromName(std::string_view name);
const char* AnswerName(int answer);
// "OK", "OKCANCEL", "YESNO", ... for the MB_ type bits.
const char* ButtonsName(UINT type);
// The buttons of a box type, in order, and the default one.
std::vector<int> ButtonsOf(UINT type);
int DefaultButtonOf(UINT type);

}  // namespace win32::msgbox
