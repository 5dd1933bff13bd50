#include "orvessa/moduleInfoMetaRf.h"

moduleInfoMetaRf* moduleInfoMetaRf::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoMetaRf* const instance = new moduleInfoMetaRf();
  return instance;
}

void moduleInfoMetaRf::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoMetaRf::Notify(DuiLib::TNotifyUI&) {}
