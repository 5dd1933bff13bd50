/*
 * Measures how far one 32-bit counter of a network adapter has grown since the previous call,
 * using the Windows performance data read through the registry. GetCounterDelta fetches the raw
 * block into a growing buffer, and DeltaFromBlock walks it from object to counter definition to
 * instance by the lengths and offsets stored in it. The last matched instance name and its value
 * stay in members, so a growth figure needs two calls in a row that match the same instance.
 * Failures come back as special return values.
 */
#include "module_info/MFNetTraffic.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "win32/errors.h"
#include "win32/perf_data.h"
#include "win32/registry.h"

namespace {

constexpr DWORD kReadStep = 40960;
// The buffer grows by kReadStep, so the largest one tried is 409 steps, or 16752640 bytes.
constexpr DWORD kMaxBlock = 16u << 20;  // a block past this is not read
constexpr std::size_t kMaxNameChars = 1024;

// A structure at an offset of the block, or nothing when it does not lie
// wholly inside it.
template <class T>
std::optional<T> At(const BYTE* data, std::size_t size, std::uint64_t offset) {
  // Testing offset > size first keeps size - offset from wrapping below zero.
  if (offset > size || size - offset < sizeof(T)) return std::nullopt;
  T value;
  // Copied rather than cast, because an offset from the block need not be aligned for T.
  std::memcpy(&value, data + offset, sizeof(T));
  return value;
}

// Thrown and caught inside DeltaFromBlock, so it does not reach the caller.
struct Malformed {};

}  // namespace

MFNetTraffic::MFNetTraffic() { win32::perf::RegisterNetworkPerformanceData(); }

MFNetTraffic::~MFNetTraffic() = default;

double MFNetTraffic::GetCounterDelta(const CStringW& adapterName, CStringW& instanceName) {
  std::vector<BYTE> buffer(kReadStep);
  for (;;) {
    // Set again on each pass, since the query overwrites it; after ERROR_MORE_DATA it does not
    // tell the size needed for performance data, hence the fixed growth step.
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG rc = RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"510", nullptr, nullptr, buffer.data(), &size);
    if (rc == ERROR_SUCCESS) {
      RegCloseKey(HKEY_PERFORMANCE_DATA);
      return DeltaFromBlock(buffer.data(), size, adapterName, instanceName);
    }
    if (rc != ERROR_MORE_DATA || buffer.size() + kReadStep > kMaxBlock) {
      RegCloseKey(HKEY_PERFORMANCE_DATA);
      return kUnreadable;
    }
    buffer.assign(buffer.size() + kReadStep, 0);
  }
}

double MFNetTraffic::DeltaFromBlock(const BYTE* data, std::size_t size, const CStringW& adapterName,
                                    CStringW& instanceName) {
  // Every offset and length is checked before it is used; anything out of
  // place makes the whole block malformed.
  auto need = [](auto value) {
    if (!value) throw Malformed{};
    return *value;
  };
  try {
    const PERF_DATA_BLOCK header = need(At<PERF_DATA_BLOCK>(data, size, 0));
    std::uint64_t object = header.HeaderLength;
    for (DWORD o = 0; o < header.NumObjectTypes; ++o) {
      const PERF_OBJECT_TYPE type = need(At<PERF_OBJECT_TYPE>(data, size, object));
      // A zero length would leave the walk on the same object; the counter and instance lengths
      // are tested for the same reason.
      if (type.TotalByteLength == 0) throw Malformed{};
      if (type.ObjectNameTitleIndex == win32::perf::kNetworkInterfaceObject) {
        if (type.NumCounters == 0) return kNoCounter;
        std::uint64_t def = object + type.HeaderLength;
        std::optional<DWORD> offset;
        for (DWORD c = 0; c < type.NumCounters; ++c) {
          const PERF_COUNTER_DEFINITION counter = need(At<PERF_COUNTER_DEFINITION>(data, size, def));
          if (counter.ByteLength == 0) throw Malformed{};
          if (counter.CounterNameTitleIndex == static_cast<DWORD>(m_nCounterIndex)) offset = counter.CounterOffset;
          def += counter.ByteLength;
        }
        if (!offset) return kNoCounter;
        std::uint64_t instance = object + type.DefinitionLength;
        // NumInstances is signed: an object without instances reports -1, and the loop then does
        // not run.
        for (LONG i = 0; i < type.NumInstances; ++i) {
          const PERF_INSTANCE_DEFINITION inst = need(At<PERF_INSTANCE_DEFINITION>(data, size, instance));
          if (inst.ByteLength == 0) throw Malformed{};
          // The name: wide characters at the name offset, within the block.
          const std::uint64_t nameAt = instance + inst.NameOffset;
          // NameLength counts bytes, so it is halved to characters; a longer name is cut at 1024,
          // and wcslen below drops the terminator.
          const std::size_t chars = std::min<std::size_t>(inst.NameLength / sizeof(WCHAR), kMaxNameChars);
          if (nameAt > size || (size - nameAt) / sizeof(WCHAR) < chars) throw Malformed{};
          std::wstring name(chars, L'\0');
          if (chars > 0) std::memcpy(name.data(), data + nameAt, chars * sizeof(WCHAR));
          name.resize(std::wcslen(name.c_str()));
          // Performance data writes an adapter's parentheses as square brackets; they are turned
          // back so that adapterName can match.
          for (wchar_t& ch : name) {
            if (ch == L'[') ch = L'(';
            else if (ch == L']') ch = L')';
          }
          const std::uint64_t block = instance + inst.ByteLength;
          const PERF_COUNTER_BLOCK counters = need(At<PERF_COUNTER_BLOCK>(data, size, block));
          // CounterOffset counts from the start of the counter block, and the four bytes must fit
          // inside that block, not just inside the data.
          if (counters.ByteLength == 0 || *offset > counters.ByteLength ||
              counters.ByteLength - *offset < sizeof(DWORD))
            throw Malformed{};
          const DWORD raw = need(At<DWORD>(data, size, block + *offset));
          const double value = static_cast<double>(raw);
          const CStringW wideName(name.c_str());
          // A substring match is enough. The second test passes over an instance whose counter is
          // still 0, so the search goes on to the next one.
          if (wideName.Find(adapterName.GetString()) >= 0 && value - 0.00001 > 0) {
            instanceName = wideName;
            // A different instance has no earlier value to compare with: this call stores the
            // baseline and reports 0.
            if (wideName != m_strPreviousInstance) {
              m_dPreviousValue = value;
              m_strPreviousInstance = wideName;
              return 0.0;
            }
            // The count is 32 bits: its growth is taken modulo 2^32.
            const DWORD growth = raw - static_cast<DWORD>(m_dPreviousValue);
            // With 4294967290 stored and 10 read, the growth is 16. The new value replaces the old
            // one after the subtraction.
            m_dPreviousValue = value;
            return static_cast<double>(growth);
          }
          instance = block + counters.ByteLength;
        }
      }
      object += type.TotalByteLength;
    }
    return kNoInstance;
  } catch (const Malformed&) {
    return kMalformed;
  }
}
