// libpalvenor_mbim.so: the twelve Mobile Broadband functions of the service
// program as C symbols for other programs. The table keeps every one of
// them in the library; the version script exports these and nothing else.
#include "service/MbnExports.h"

namespace {

[[maybe_unused]] const void* const kExported[] = {
    reinterpret_cast<const void*>(&ConnectInterface),   reinterpret_cast<const void*>(&DisconnectInterface),
    reinterpret_cast<const void*>(&EnumInterface),      reinterpret_cast<const void*>(&OpenCommandSession),
    reinterpret_cast<const void*>(&CloseCommandSession), reinterpret_cast<const void*>(&QueryCommand),
    reinterpret_cast<const void*>(&SetCommand),         reinterpret_cast<const void*>(&GetConnectionState),
    reinterpret_cast<const void*>(&GetRadioState),      reinterpret_cast<const void*>(&GetReadyState),
    reinterpret_cast<const void*>(&GetRegisterState),   reinterpret_cast<const void*>(&GetInterfaceCapability),
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* const* palvenor_mbim_exports() { return kExported; }
