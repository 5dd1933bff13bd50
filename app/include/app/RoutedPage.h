// IRoutedPage: what the result dispatcher needs of a page. A page registers
// itself under its page id; the result pumps then hand it its finished
// requests and, at a flush, ask it to send its "pageshow" payload.
#pragma once

#include "app/AtRequestItem.h"

class IRoutedPage {
 public:
  virtual ~IRoutedPage() = default;
  // Parses one finished request into the page's result slots or fields. Runs
  // on a result pump's thread; the dispatcher runs one handler at a time.
  virtual void OnRoutedReply(const CAtRequestItem& item) = 0;
  // Builds the page's payload from its slots or fields and sends it to the UI
  // thread as the asynchronous notification "pageshow" (a page without a
  // payload sends nothing). Runs on a result pump's thread at a flush.
  virtual void PostPageShow() = 0;
};
