/*
 * Turns the words of an "mbim" order into changes on the module's device and answers with one line
 * of text. RegisterMbimOrders installs a single handler, which serves last, history, urc and state
 * itself and passes everything else to Run. Run returns an empty string for success or the reason
 * for a refusal, and Verdict makes the reply from that. Fault orders only store numbers in the
 * device's fault table, while state orders write the modem state and then indicate the matching
 * CID to the host.
 */
#include "mbim_orders.h"

#include <cstdio>
#include <string>

#include "mbn/mbim_basic_connect.h"

namespace sim {

namespace {

constexpr int kMaxDelayMs = 60000;

// Empty means success here, so "" becomes "ok" and "device is open" becomes "error device is
// open".
std::string Verdict(const std::string& error) { return error.empty() ? "ok" : "error " + error; }

// A state change: parses `count` numbers in [0, max], stores them and
// indicates the CID.
std::string StateOrder(MbimModule& m, const std::vector<std::string>& w, std::size_t count, int max,
                       std::uint32_t cid, const std::function<void(MbimModemState&, const int*)>& store) {
  // The verb is w[0], hence count + 1 words. `count` may be 1 or 2 only, as `values` has two
  // places.
  if (w.size() != count + 1) return "usage: mbim " + w[0] + (count == 2 ? " <a> <b>" : " <value>");
  int values[2] = {0, 0};
  // Every number is parsed before any is stored: "radio 1 7" is refused at the 7 and leaves the
  // state as it was, with no indication.
  for (std::size_t i = 0; i < count; ++i)
    if (!ParseInt(w[i + 1], 0, max, values[i])) return "value out of range 0 to " + std::to_string(max);
  // The store comes before Indicate, so the modem state is already the new one when the indication
  // goes out.
  store(m.device().state(), values);
  m.device().Indicate(cid);
  return {};
}

// Each fault order checks the word count, then the target, then the numbers, and writes the fault
// fields last, so a refused order changes none of them.
std::string Run(MbimModule& m, const std::vector<std::string>& w) {
  if (w.empty()) return "usage: mbim <order> ...";
  const std::string& verb = w[0];
  auto& faults = m.device().function().faults();
  // Gives the fault entry named by word i, or null with `error` filled in. The size test stands
  // first so that w[i] is not read past the end of a short order.
  auto target = [&](std::size_t i, std::string& error) -> MbimTargetFaults* {
    if (w.size() <= i || !MbimFaults::KnownTarget(w[i])) {
      error = "unknown target";
      return nullptr;
    }
    return &faults.For(w[i]);
  };
  std::string error;
  if (verb == "close") {
    if (w.size() != 1) return "usage: mbim close";
    // Closing goes through the module rather than the device alone, because the adapter row and
    // the debug ports must follow the device.
    if (!m.device().present()) return "device is closed";
    m.TakeDown();
    return {};
  }
  if (verb == "open") {
    if (w.size() != 1) return "usage: mbim open";
    if (m.device().present()) return "device is open";
    return m.BringUp();
  }
  if (verb == "delay") {
    int ms = 0;
    if (w.size() != 3) return "usage: mbim delay <target> <ms>";
    auto* t = target(1, error);
    if (!t) return error;
    if (!ParseInt(w[2], 0, kMaxDelayMs, ms)) return "delay takes 0 to " + std::to_string(kMaxDelayMs) + " ms";
    // Zero passes the range check, so one target's delay can be taken back without "clear" wiping
    // the other faults.
    t->delayMs = ms;
    return {};
  }
  if (verb == "drop") {
    int n = 0;
    if (w.size() != 3) return "usage: mbim drop <target> <count>";
    auto* t = target(1, error);
    if (!t) return error;
    if (!ParseInt(w[2], 0, 1000, n)) return "count takes 0 to 1000";
    // The count replaces what was left of an earlier order: "drop any 3" and then "drop any 1"
    // leaves 1, not 4.
    t->dropCount = n;
    return {};
  }
  if (verb == "fail") {
    int status = 0, n = 0;
    if (w.size() != 4) return "usage: mbim fail <target> <status> <count>";
    auto* t = target(1, error);
    if (!t) return error;
    // Zero is refused because it is MBIM's success status and would not be a failure.
    if (!ParseInt(w[2], 1, 0xFFFF, status)) return "status takes 1 to 65535";
    if (!ParseInt(w[3], 0, 1000, n)) return "count takes 0 to 1000";
    // Status and count change together, after both have parsed; "fail any 5 2000" keeps the
    // earlier pair.
    t->failStatus = static_cast<std::uint32_t>(status);
    t->failCount = n;
    return {};
  }
  if (verb == "cut") {
    int bytes = 0, n = 0;
    if (w.size() != 4) return "usage: mbim cut <target> <bytes> <count>";
    auto* t = target(1, error);
    if (!t) return error;
    if (!ParseInt(w[2], 0, 4096, bytes)) return "bytes take 0 to 4096";
    if (!ParseInt(w[3], 0, 1000, n)) return "count takes 0 to 1000";
    t->cutBytes = bytes;
    t->cutCount = n;
    return {};
  }
  if (verb == "wrongid") {
    int n = 0;
    if (w.size() != 3) return "usage: mbim wrongid <target> <count>";
    auto* t = target(1, error);
    if (!t) return error;
    if (!ParseInt(w[2], 0, 1000, n)) return "count takes 0 to 1000";
    t->wrongIdCount = n;
    return {};
  }
  if (verb == "atservice") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "usage: mbim atservice <on|off>";
    // Nothing is indicated for this change. WorkbenchServices tests the flag at each call, so it
    // counts from the next command on.
    m.device().state().atServiceOffered = w[1] == "on";
    return {};
  }
  if (verb == "fragment") {
    int bytes = 0;
    // Zero passes as the way back to the host's size; 1 to 63 are refused, and 64 is the smallest
    // real size.
    if (w.size() != 2 || !ParseInt(w[1], 0, 4096, bytes) || (bytes != 0 && bytes < 64))
      return "usage: mbim fragment <0 or 64 to 4096>";
    faults.fragmentSize = static_cast<std::uint32_t>(bytes);
    return {};
  }
  if (verb == "clear") {
    faults.Clear();
    // The fragment size belongs to no target, so it is put back here beside the per-target faults.
    faults.fragmentSize = 0;
    m.device().function().ClearHistory();
    return {};
  }
  if (verb == "ready")
    return StateOrder(m, w, 1, 8, mbim::kCidSubscriberReadyStatus,
                      [](MbimModemState& s, const int* v) { s.readyState = static_cast<std::uint32_t>(v[0]); });
  if (verb == "caps") {
    if (w.size() != 1) return "usage: mbim caps";
    // Indicates the capabilities without changing any state.
    m.device().Indicate(mbim::kCidDeviceCaps);
    return {};
  }
  if (verb == "subscriber") {
    if (w.size() != 2) return "usage: mbim subscriber <id>|none";
    // The word "none" stands for an empty id; any other word is stored as given.
    m.device().state().subscriberId = w[1] == "none" ? "" : w[1];
    m.device().Indicate(mbim::kCidSubscriberReadyStatus);
    return {};
  }
  if (verb == "radio")
    return StateOrder(m, w, 2, 1, mbim::kCidRadioState, [](MbimModemState& s, const int* v) {
      s.softwareRadio = static_cast<std::uint32_t>(v[0]);
      s.hardwareRadio = static_cast<std::uint32_t>(v[1]);
    });
  if (verb == "register")
    return StateOrder(m, w, 1, 6, mbim::kCidRegisterState,
                      [](MbimModemState& s, const int* v) { s.registerState = static_cast<std::uint32_t>(v[0]); });
  if (verb == "signal")
    return StateOrder(m, w, 1, 99, mbim::kCidSignalState,
                      [](MbimModemState& s, const int* v) { s.rssi = static_cast<std::uint32_t>(v[0]); });
  if (verb == "packet")
    return StateOrder(m, w, 1, 4, mbim::kCidPacketService,
                      [](MbimModemState& s, const int* v) { s.packetService = static_cast<std::uint32_t>(v[0]); });
  if (verb == "connect")
    return StateOrder(m, w, 1, 4, mbim::kCidConnect,
                      [](MbimModemState& s, const int* v) { s.activationState = static_cast<std::uint32_t>(v[0]); });
  return "unknown order mbim " + verb;
}

}  // namespace

// The handler keeps a reference to `module`, which must outlive its registration. Orders served
// here match on their word count too: "mbim last x" falls through to Run and comes back as an
// unknown order.
void RegisterMbimOrders(OrderTable& table, MbimModule& module) {
  table.Register("mbim", [&module](const OrderArgs& a, const OrderReply& reply) {
    if (a.words.size() == 1 && a.words[0] == "last") {
      const std::string& last = module.device().function().lastCommand();
      return reply(last.empty() ? "error no command yet" : "ok " + last);
    }
    if (a.words.size() == 1 && a.words[0] == "history") {
      std::string text = "ok";
      // The first entry follows "ok" after a space and later ones after a bar, as in "ok a | b";
      // an empty history gives a bare "ok".
      const char* sep = " ";
      for (const std::string& c : module.device().function().history()) {
        text += sep + c;
        sep = " | ";
      }
      return reply(text);
    }
    if (a.words.size() >= 2 && a.words[0] == "urc") {
      // Cut from the raw rest of the order rather than joined from the words, so that spacing
      // inside the text survives; only leading spaces are stripped.
      std::string text(a.rest.substr(a.rest.find("urc") + 3));
      while (!text.empty() && text.front() == ' ') text.erase(text.begin());
      // The line is framed on both sides, so "RING" goes out as CR LF RING CR LF.
      text = "\r\n" + text + "\r\n";
      const bool sent = module.device().Notify(kAtTunnelService, 1, mbim::Bytes(text.begin(), text.end()));
      return reply(sent ? "ok" : "error the host has not opened the device");
    }
    if (a.words.size() == 1 && a.words[0] == "state") {
      const auto& s = module.device().state();
      // Five unsigned values take at most 50 digits beside 27 fixed characters, well within the
      // buffer.
      char line[160];
      std::snprintf(line, sizeof line, "ok debug=%u usb=%u boot=%u,%u dipc=%u", s.debugPorts, s.usbProfile,
                    s.bootMode, s.bootTimeout, s.dualIpcCount);
      return reply(line);
    }
    reply(Verdict(Run(module, a.words)));
  });
}

}  // namespace sim
