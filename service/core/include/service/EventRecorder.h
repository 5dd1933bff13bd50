// The event recorder "Event_Recorder.txt" of the log root. It is open only
// while host logging runs, which this build does not start yet: writes give
// -1 and nothing is recorded.
#pragma once

int WriteHistoryEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The two writes of one recorder line: the local-time prefix, then the text.
void WriteHistoryLine(const char* text);
