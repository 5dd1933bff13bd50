#include "orvessa/moduleInfoConfig.h"

moduleInfoConfig* moduleInfoConfig::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoConfig* const instance = new moduleInfoConfig();
  return instance;
}

void moduleInfoConfig::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoConfig::OnSelectImportPath() {}
void moduleInfoConfig::OnSelectExportPath() {}
void moduleInfoConfig::OnSavePaths() {}
void moduleInfoConfig::OnSendATCommand() {}

void moduleInfoConfig::StoreAtResponse(const CAtRequestItem& item) {
  if (item.m_nCmdIndex == 1) SetField(3, item.m_strResponse);
}

void moduleInfoConfig::SendAtResponsePayload() {
  auto payload = std::make_unique<ConfigPageFields>();
  {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    payload->fields[3] = m_fields.fields[3];
    m_fields.fields[3].changed = 0;
  }
  SendPageShow(std::move(payload), true);
}
