/*
 * Builds, joins, extends and frees counted byte buffers. Input bytes are copied, so an object
 * shares no memory with its sources, and the caller releases it with rawDataObject_free. An empty
 * object has null data and size 0, and the other functions accept it as zero bytes.
 */
#include "core/rawdata_object.h"

#include <cstring>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"

RawDataObject* rawDataObject_allocate(void) {
  lpaLogMessage(LPA_LOG_VER, "rawDataObject_allocate()");
  auto* obj = reinterpret_cast<RawDataObject*>(LPA_ALLOC(sizeof(RawDataObject)));
  if (!obj) return nullptr;
  obj->data = nullptr;
  obj->size = 0;
  return obj;
}

// Null or zero-length input still gives a valid empty object; null is returned only when an
// allocation fails.
RawDataObject* rawDataObject_create(const std::uint8_t* bytes, std::uint32_t size) {
  lpaLogMessage(LPA_LOG_VER, "rawDataObject_create(size:%u)", size);
  RawDataObject* obj = rawDataObject_allocate();
  if (!obj || !bytes || size == 0) return obj;
  obj->data = LPA_ALLOC(size);
  if (!obj->data) {
    LPA_FREE(obj);
    return nullptr;
  }
  std::memcpy(obj->data, bytes, size);
  obj->size = size;
  return obj;
}

RawDataObject* rawDataObject_concat(const RawDataObject* a, const RawDataObject* b) {
  lpaLogMessage(LPA_LOG_VER, "rawDataObject_concat()");
  const std::uint32_t sa = a && a->data ? a->size : 0;
  const std::uint32_t sb = b && b->data ? b->size : 0;
  RawDataObject* obj = rawDataObject_allocate();
  if (!obj || sa + sb == 0) return obj;
  // The sum is tested for overflow before it reaches the allocator, so a wrapped size cannot lead
  // to a short buffer.
  if (sa > UINT32_MAX - sb || !(obj->data = LPA_ALLOC(sa + sb))) {
    LPA_FREE(obj);
    return nullptr;
  }
  if (sa) std::memcpy(obj->data, a->data, sa);
  if (sb) std::memcpy(obj->data + sa, b->data, sb);
  obj->size = sa + sb;
  return obj;
}

bool rawDataObject_appendRawDataArray(RawDataObject* obj, const std::uint8_t* bytes, std::uint32_t count) {
  lpaLogMessage(LPA_LOG_VER, "rawDataObject_appendRawDataArray(count:%u)", count);
  // Null with count 0 succeeds as nothing to add, even without an object, whereas a non-null
  // pointer with count 0 is refused below.
  if (!bytes && count == 0) return true;
  if (!obj || !bytes || count == 0) return false;
  const std::uint32_t old = obj->data ? obj->size : 0;
  if (old > UINT32_MAX - count) return false;
  // The new block is filled before the old one is freed. A failed allocation therefore leaves the
  // object unchanged, and bytes may point into its own data.
  std::uint8_t* data = LPA_ALLOC(old + count);
  if (!data) return false;
  if (old) std::memcpy(data, obj->data, old);
  std::memcpy(data + old, bytes, count);
  if (obj->data) LPA_FREE(obj->data);
  obj->data = data;
  obj->size = old + count;
  return true;
}

void rawDataObject_free(RawDataObject* obj) {
  if (!obj) return;
  if (obj->data) LPA_FREE(obj->data);
  LPA_FREE(obj);
}
