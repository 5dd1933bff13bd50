// The journal of headless message boxes and dialogs: one line per box.
#pragma once

#include <string>

namespace win32::ui {

// Appends "caption\ttext\tkind\tanswer\n" (UTF-8, escaped) to the journal.
void AppendToJournal(const std::wstring& caption, const std::wstring& text, const std::string& kind,
                     const std::wstring& answer);
std::string JournalFile();

}  // namespace win32::ui
