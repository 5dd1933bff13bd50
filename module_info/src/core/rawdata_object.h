// RawDataObject: a counted byte buffer from the monitored allocator that
// carries encoded requests and responses on their way to and from the card.
#pragma once

#include <cstdint>

struct RawDataObject {
  std::uint8_t* data;  // null when empty
  std::uint32_t size;
};

RawDataObject* rawDataObject_allocate(void);
RawDataObject* rawDataObject_create(const std::uint8_t* bytes, std::uint32_t size);
RawDataObject* rawDataObject_concat(const RawDataObject* a, const RawDataObject* b);
bool rawDataObject_appendRawDataArray(RawDataObject* obj, const std::uint8_t* bytes, std::uint32_t count);
void rawDataObject_free(RawDataObject* obj);
