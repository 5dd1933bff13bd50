// The assistant's readers of what the card returns: the PIR analysis, the
// package's main-object check and the pending-notification list, over any
// bytes. A list never holds more entries than its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/lpa_api.h"
#include "core/lpa_bpp.h"
#include "core/lpa_error.h"
#include "core/lpa_notifications.h"
#include "core/rawdata_object.h"

extern "C" int32_t pciot_lpa_write(const char*, int32_t) { return -1; }
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  LpaPirRecord pir{};
  pir.present = 1;
  pir.pair.raw = rawDataObject_create(data, static_cast<std::uint32_t>(size));
  _isPIRContainsSuccessResult(&pir);
  rawDataObject_free(pir.pair.raw);
  _checkBoundProfilePackageMainObjects(data, static_cast<std::uint32_t>(size));
  LpaNotificationList list{};
  _doExtractMetadataForGetProfileNotificationList(&list, data, static_cast<std::uint32_t>(size));
  if (list.count > kLpaNotificationListEntries || list.count > list.listed) __builtin_trap();
  for (std::uint32_t i = 0; i < list.count; ++i)
    if (list.entries[i].addressLength > sizeof list.entries[i].address) __builtin_trap();
  lpaResetErrorCode();
  return 0;
}
