// The page switchboard: hands an event of one kind to one page, by page id.
// The main window sends every page event through an IPageEventSink; the
// switchboard is the one the program uses.
#pragma once

class IPageEventSink {
 public:
  virtual ~IPageEventSink() = default;
  // `object` is the notification for kind 2, the payload for kinds 5 and 6,
  // and null for kinds 3 and 4. Payloads belong to the receiver.
  virtual void DispatchPageEvent(int pageId, int kind, void* object) = 0;
};

class CPageSwitchboard : public IPageEventSink {
 public:
  static CPageSwitchboard* GetInstance();
  void DispatchPageEvent(int pageId, int kind, void* object) override;
};
