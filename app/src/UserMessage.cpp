/*
 * Logs a user message, then passes it to the registered handler on the calling thread; without a
 * handler, the log entry is all.
 */
#include "app/UserMessage.h"

#include <atomic>

#include "app/AppLog.h"

namespace {

std::atomic<UserMessageHandler> g_handler{nullptr};

}  // namespace

void ShowUserMessage(const CStringW& text) {
  CAppLog::GetInstance()->WriteW(1, text.GetString());
  if (const UserMessageHandler handler = g_handler.load()) handler(text);
}

void SetUserMessageHandler(UserMessageHandler handler) { g_handler.store(handler); }
