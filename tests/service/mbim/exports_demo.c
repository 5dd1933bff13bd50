/* Loads the service's Mobile Broadband library and calls its exported
 * functions as another program would, printing "name result [values]" per
 * call. Without the service's own start-up there is no event sink, so the
 * interface connects and its states read, while the device-service
 * commands report 50. Exits 0 when every result is the expected one. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "service/MbnExports.h"

/* Calls the library in one fixed order: resolve the functions, enumerate, connect, read the
   states, try the device-service commands, disconnect and read once more. The id that
   EnumInterface delivers is passed to the later calls that take an interface. Expect counts wrong
   results in failures, which decides the last line and the exit code, while a load failure or an
   interface count other than one ends the program early. LOAD needs a typedef called name_fn and a
   variable lib in scope, declares name_p, and returns 2 from the enclosing function when the
   symbol is absent. */
#define LOAD(name)                                                  \
  name##_fn name##_p = (name##_fn)dlsym(lib, #name);                \
  if (!name##_p) {                                                  \
    printf("missing %s\n", #name);                                  \
    return 2;                                                       \
  }

typedef int32_t (*ConnectInterface_fn)(const wchar_t*);
typedef int32_t (*DisconnectInterface_fn)(void);
typedef int32_t (*EnumInterface_fn)(uint32_t*, _MBIMIDS*);
typedef int32_t (*OpenCommandSession_fn)(const wchar_t*);
typedef int (*CloseCommandSession_fn)(const wchar_t*);
typedef int32_t (*QueryCommand_fn)(const wchar_t*, const wchar_t*, uint32_t, uint32_t, const uint8_t*, uint32_t*,
                                   uint8_t*, uint32_t);
/* The signature is the same as QueryCommand's; the alias exists because LOAD builds the type name
   from the function name. */
typedef QueryCommand_fn SetCommand_fn;
typedef int32_t (*GetConnectionState_fn)(const wchar_t*, MBN_ACTIVATION_STATE*);
typedef int32_t (*GetRadioState_fn)(const wchar_t*, MBN_RADIO*, MBN_RADIO*);
typedef int32_t (*GetReadyState_fn)(const wchar_t*, MBN_READY_STATE*);
typedef int32_t (*GetRegisterState_fn)(const wchar_t*, MBN_REGISTER_STATE*);
typedef int32_t (*GetInterfaceCapability_fn)(const wchar_t*, MBIM_INTERFACE_CAPS*);

static int failures = 0;

/* A mismatch is counted and the run goes on, so one wrong result does not hide those after it.
   Results print in hexadecimal: 50 appears as 0x00000032. */
static void Expect(const char* name, int32_t got, int32_t want) {
  printf("%s 0x%08X\n", name, (unsigned)got);
  if (got != want) {
    printf("  expected 0x%08X\n", (unsigned)want);
    ++failures;
  }
}

/* Copies at most size - 1 characters and then terminates, so a 64-byte buffer holds 63. The size
   must be at least 1, because the terminator is written even when nothing is copied. Characters
   outside ASCII become question marks. */
static void Narrow(const MBIM_WCHAR* in, char* out, size_t size) {
  size_t i = 0;
  for (; i + 1 < size && in[i]; ++i) out[i] = in[i] < 0x80 ? (char)in[i] : '?';
  out[i] = 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: exports_demo LIBRARY\n");
    return 2;
  }
  /* RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails with a
     dlerror text and not in the middle of a later call. */
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    printf("dlopen: %s\n", dlerror());
    return 2;
  }
  LOAD(ConnectInterface) LOAD(DisconnectInterface) LOAD(EnumInterface) LOAD(OpenCommandSession)
  LOAD(CloseCommandSession) LOAD(QueryCommand) LOAD(SetCommand) LOAD(GetConnectionState) LOAD(GetRadioState)
  LOAD(GetReadyState) LOAD(GetRegisterState) LOAD(GetInterfaceCapability)

  static _MBIMIDS ids[MBIM_MAX_INTERFACE_IDS];
  uint32_t count = 0;
  Expect("EnumInterface", EnumInterface_p(&count, ids), 0);
  printf("count %u\n", (unsigned)count);
  /* The steps below use ids[0], so they make sense only with an interface present. This exit
     shares code 1 with a failed run; the printed count tells them apart. */
  if (count != 1) {
    printf("  expected one interface\n");
    return 1;
  }
  wchar_t id[64];
  size_t i = 0;
  /* The record's characters are MBIM_WCHAR while the calls take wchar_t, so each is converted
     singly. Stopping at 63 leaves room for the terminator. */
  for (; i < 63 && ids[0].id[i]; ++i) id[i] = (wchar_t)ids[0].id[i];
  id[i] = 0;
  printf("id %ls\n", id);

  Expect("ConnectInterface", ConnectInterface_p(id), 0);
  /* The outputs start at -1, so a value the call did not write shows up in the printed line. */
  MBN_READY_STATE ready = -1;
  Expect("GetReadyState", GetReadyState_p(id, &ready), 0);
  printf("ready %d\n", (int)ready);
  MBN_RADIO sw = -1, hw = -1;
  Expect("GetRadioState", GetRadioState_p(id, &sw, &hw), 0);
  printf("radio %d %d\n", (int)sw, (int)hw);
  MBN_REGISTER_STATE reg = -1;
  Expect("GetRegisterState", GetRegisterState_p(id, &reg), 0);
  printf("register %d\n", (int)reg);
  MBN_ACTIVATION_STATE active = -1;
  Expect("GetConnectionState", GetConnectionState_p(id, &active), 0);
  printf("activation %d\n", (int)active);  /* no connection manager: left as it was */
  MBIM_INTERFACE_CAPS caps;
  /* With the record zeroed, a text the call leaves unwritten reads as empty in Narrow. */
  memset(&caps, 0, sizeof caps);
  Expect("GetInterfaceCapability", GetInterfaceCapability_p(id, &caps), 0);
  char text[64];
  Narrow(caps.manufacturer, text, sizeof text);
  printf("manufacturer %s\n", text);
  Narrow(caps.deviceId, text, sizeof text);
  printf("device %s\n", text);

  const wchar_t* tunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";
  /* The whole 1024-byte array is sent: the three command bytes, then 1021 zeros. */
  uint8_t payload[1024] = {'A', 'T', '\r'};
  static uint8_t answer[4096];
  uint32_t length = 0;
  Expect("OpenCommandSession", OpenCommandSession_p(tunnel), 50);
  Expect("SetCommand", SetCommand_p(id, tunnel, 1, sizeof payload, payload, &length, answer, 3000), 50);
  Expect("QueryCommand", QueryCommand_p(id, tunnel, 1, 0, NULL, &length, answer, 3000), 50);
  /* With no session opened, 0 is the expected answer; it is a plain int and not a result code. */
  Expect("CloseCommandSession", CloseCommandSession_p(tunnel), 0);
  Expect("DisconnectInterface", DisconnectInterface_p(), 0);
  /* After the disconnect the call still returns 0 but must not touch its output. The marker 77
     shows this, and any other value counts as a failure below. */
  MBN_READY_STATE after = 77;
  Expect("GetReadyState", GetReadyState_p(id, &after), 0);
  printf("ready after disconnect %d\n", (int)after);
  if (after != 77) ++failures;
  /* The library stays loaded until the program ends, as its platform side
   * keeps threads and objects for the process's lifetime. */
  printf("%s\n", failures ? "FAILED" : "done");
  return failures ? 1 : 0;
}
