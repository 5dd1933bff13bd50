// The Mobile Broadband state record and the queries that read it on demand,
// write their lines into the event recorder and arm or stop the scenarios
// the state calls for. The record's words are atomic: the sink's callbacks
// and the queries of other threads write them, the scenarios read them.
#pragma once

#include <atomic>
#include <cstdint>

#include "service/YellowBang.h"
#include "win32/types.h"

extern std::atomic<int32_t> g_activeState;         // 0 none .. 4 deactivating
extern std::atomic<int32_t> g_registerState;       // 0 none .. 6 denied
extern std::atomic<int32_t> g_SimState;            // 0 off .. 8 no eSIM profile
extern std::atomic<int32_t> g_softwareRadioState;  // 0 off, 1 on
extern std::atomic<int32_t> g_hardwareRadioState;

// The modem is registered on home, roaming or a partner network.
bool ModemRegistered();
// Neither radio switch is off.
bool BothRadiosOn();

void QueryConnectionState(bool armScenarios);
void QueryMBNReadyState(bool armScenarios);
void QueryRegisterState(bool armScenarios);
void QueryRadioState();
void QueryImsiState();
void QuerySginalStrength();
void QueryInterfaceCapability();
// 1 without an interface object, the failing step's HRESULT, otherwise 0.
uint32_t GetImsiNumber();
void QueryNetAdapterDeviceState();
void QueryNetFamilyDriverState();

// The "Initial state" block of the event recorder (with or without its
// banners) and the scenarios it arms.
void InitHistoryEventState(bool banner);
