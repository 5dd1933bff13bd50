// The assistant's readers of what the card returns during a package load:
// the PIR analysis and the package's main-object check, over any bytes.
#include <cstddef>
#include <cstdint>

#include "core/lpa_api.h"
#include "core/lpa_bpp.h"
#include "core/lpa_error.h"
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
  lpaResetErrorCode();
  return 0;
}
