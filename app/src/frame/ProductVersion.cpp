/*
 * Builds the version text from four build-time macros and the main window's title from that text.
 * If one macro is undefined, the version is empty and the title ends in "V".
 */
#include "orvessa/ProductVersion.h"

CStringW ProductVersionText() {
#if defined(ORVESSA_VERSION_MAJOR) && defined(ORVESSA_VERSION_MINOR) && defined(ORVESSA_VERSION_BUILD) && \
    defined(ORVESSA_VERSION_REVISION)
  CStringW text;
  text.Format(L"%d.%d.%d.%d", ORVESSA_VERSION_MAJOR, ORVESSA_VERSION_MINOR, ORVESSA_VERSION_BUILD,
              ORVESSA_VERSION_REVISION);
  return text;
#else
  return CStringW();
#endif
}

CStringW MainWindowTitle() {
  CStringW title;
  title.Format(L"%s  V%s", L"Orvessa-KT590-5G", ProductVersionText().GetString());
  return title;
}
