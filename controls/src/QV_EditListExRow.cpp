/*
 * Resets a row to number 0 with empty texts and tooltips.
 */
#include "controls/QV_EditListExRow.h"

void QV_EditListExRow::Clear() {
  number = 0;
  for (CStringW& text : texts) text.Empty();
}
