// A second process on the module's MBIM device, for the tests of the shared
// Mobile Broadband service. It reads one order a line from stdin and
// answers one line on stdout:
//   ask <text>   sends <text> and CR through the AT tunnel: "reply <text>"
//                with CR and LF shown as \r and \n, or "fail <hresult>"
//   hang <text>  sends it and answers "sent" at once, without waiting
//   signal N     waits up to 5 s for a signal change to N: "signal N" or
//                "no signal"
// It prints "ready" once the function is open and its tunnel session too.
#include <cstdio>
#include <iostream>
#include <string>

#include "../mbn_fixture.h"
#include "win32/systime.h"

using namespace mbn_test;

namespace {

std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  ComPtr<IMbnInterfaceManager> interfaces;
  ComPtr<IMbnDeviceServicesManager> services;
  if (CoCreateInstance(CLSID_MbnInterfaceManager, nullptr, CLSCTX_ALL, IID_IMbnInterfaceManager,
                       reinterpret_cast<void**>(interfaces.Put())) != S_OK ||
      CoCreateInstance(CLSID_MbnDeviceServicesManager, nullptr, CLSCTX_ALL, IID_IMbnDeviceServicesManager,
                       reinterpret_cast<void**>(services.Put())) != S_OK)
    return 1;
  RecordingSink sink;
  std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> advices;
  for (auto [object, iid] : {std::pair<IUnknown*, const IID*>{interfaces.get(), &IID_IMbnSignalEvents},
                             {services.get(), &IID_IMbnDeviceServicesEvents}}) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put())) != S_OK ||
        container->FindConnectionPoint(*iid, point.Put()) != S_OK ||
        point->Advise(static_cast<IMbnDeviceServicesEvents*>(&sink), &cookie) != S_OK)
      return 1;
    advices.emplace_back(point, cookie);
  }
  ComPtr<IMbnInterface> itf;
  MBN_READY_STATE ready{};
  if (interfaces->GetInterface(kInterfaceId, itf.Put()) != S_OK || itf->GetReadyState(&ready) != S_OK) return 1;
  ComPtr<IMbnSignal> signal;
  itf->QueryInterface(IID_IMbnSignal, reinterpret_cast<void**>(signal.Put()));
  ComPtr<IMbnDeviceServicesContext> context;
  ComPtr<IMbnDeviceService> tunnel;
  if (services->GetDeviceServicesContext(kInterfaceId, context.Put()) != S_OK ||
      context->GetDeviceService(kAtTunnel, tunnel.Put()) != S_OK)
    return 1;
  auto openSession = [&] {
    BOOL open = FALSE;
    if (tunnel->get_IsCommandSessionOpen(&open) == S_OK && open) return true;
    ULONG rid = 0;
    return tunnel->OpenCommandSession(&rid) == S_OK && sink.WaitFor("OpenCommandSession", rid).status == S_OK;
  };
  if (!openSession()) return 1;
  Say("ready");

  std::string line;
  while (std::getline(std::cin, line)) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "ask" || verb == "hang") {
      openSession();  // again after the device came back
      SAFEARRAY* a = ByteArray(TunnelPayload(arg + "\r"));
      ULONG rid = 0;
      const HRESULT hr = tunnel->SetCommand(1, a, &rid);
      SafeArrayDestroy(a);
      if (FAILED(hr)) {
        Say("fail " + std::to_string(hr));
        continue;
      }
      if (verb == "hang") {
        Say("sent");
        continue;
      }
      const Event e = sink.WaitFor("SetCommand", rid);
      Say(e.status == S_OK ? "reply " + Shown(Text(e.data)) : "fail " + std::to_string(e.status));
    } else if (verb == "signal") {
      const ULONG want = std::stoul(arg);
      bool seen = false;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!seen && std::chrono::steady_clock::now() < end) {
        ULONG v = 0;
        seen = sink.WaitFor("SignalStateChange").name == "SignalStateChange" && signal &&
               signal->get_SignalStrength(&v) == S_OK && v == want;
        if (!seen) Sleep(20);
      }
      Say(seen ? "signal " + arg : "no signal");
    }
  }
  for (auto& [point, cookie] : advices) point->Unadvise(cookie);
  return 0;
}
