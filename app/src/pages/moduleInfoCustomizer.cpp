#include "orvessa/moduleInfoCustomizer.h"

moduleInfoCustomizer* moduleInfoCustomizer::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoCustomizer* const instance = new moduleInfoCustomizer();
  return instance;
}

void moduleInfoCustomizer::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoCustomizer::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoCustomizer::Refresh() {}
void moduleInfoCustomizer::OnATResponse(CAtRequestItem) {}
