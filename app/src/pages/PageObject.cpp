/*
 * Links a page to its paint manager and container, to find controls and send pageshow notices
 * under its page id.
 */
#include "orvessa/PageObject.h"

#include "duilib/UIlib.h"

void CPageObject::BindToSkin(DuiLib::CPaintManagerUI* pm) {
  m_pContainer.store(pm && m_containerName ? pm->FindControl(m_containerName) : nullptr);
  m_pPaintManager.store(pm);
}

DuiLib::CControlUI* CPageObject::FindControl(const wchar_t* name) const {
  DuiLib::CPaintManagerUI* const pm = m_pPaintManager.load();
  return pm && name ? pm->FindControl(name) : nullptr;
}

// BindToSkin must have run with a non-null manager first.
void CPageObject::Send(LPARAM payload, bool async) {
  m_pPaintManager.load()->SendNotify(m_pContainer.load(), L"pageshow", static_cast<WPARAM>(m_nPageId), payload, async);
}
