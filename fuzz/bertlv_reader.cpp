// The profile assistant's BER-TLV reader, fed any bytes: the top-level
// search and the element list. The elements a list returns, encoded again,
// give back exactly the bytes it read; a found element lies inside the input.
#include <string.h>

#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "core/bertlv_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint16_t tag = static_cast<std::uint16_t>(in.Byte() << 8 | in.Byte());
  const std::string_view rest = in.Take(in.remaining());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());
  const auto length = static_cast<std::uint32_t>(rest.size());

  bool found = false;
  BerTLV* t = berTLV_extractTagUInt16(tag, bytes, length, &found);
  if (t) {
    FUZZ_CHECK(found && t->tag == tag && t->length <= length);
    if (t->length) FUZZ_CHECK(t->value && ::memmem(rest.data(), rest.size(), t->value, t->length));
  }
  berTLV_freeBerTLV(t);

  std::uint8_t count = 0;
  BerTLVListNode* list = berTLV_extractList(bytes, length, &count);
  std::string again;
  std::size_t n = 0;
  for (BerTLVListNode* p = list; p; p = p->next, ++n) {
    RawDataObject* o = berTLV_buildRawDataObject(p->tlv);
    FUZZ_CHECK(o != nullptr);
    again.append(reinterpret_cast<const char*>(o->data), o->size);
    rawDataObject_free(o);
  }
  FUZZ_CHECK(count == (n > 255 ? 255 : n));
  FUZZ_CHECK(again.size() <= rest.size() && rest.substr(0, again.size()) == again);
  berTLV_freeBerTLVList(list);
  return 0;
}
