/*
 * Ties the simulated module together: serial ports, the META port, the MBIM function, the device
 * table, the control socket and one event loop. The constructor wires up orders, Start() brings
 * everything up, and Run() blocks in the loop until stopped, then shuts down. A row in the device
 * table tells the host side that a port exists, so opening and closing ports goes along with
 * adding and removing rows. Reboots take all of this down and PowerUp() brings it back, with
 * rebooting_ and heldDown_ tracking the stage.
 */
#include "sim/simulator.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "mbim/debug_port_orders.h"
#include "mbim/mbim_orders.h"
#include "sim/carrier_orders.h"
#include "sim/flash_orders.h"
#include "sim/body_sar_orders.h"
#include "sim/command_fault_orders.h"
#include "sim/device_row_orders.h"
#include "sim/euicc_orders.h"
#include "sim/flash_port_row.h"
#include "sim/installer_entry.h"
#include "sim/gnss_orders.h"
#include "sim/meta_orders.h"
#include "sim/orders.h"
#include "sim/reply_habit_orders.h"
#include "sim/rf_orders.h"
#include "sim/row_names.h"
#include "sim/thermal_orders.h"
#include "win32/host.h"

namespace sim {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Only wiring happens here; no port is opened before Start(). Order handlers and callbacks keep
// references to this object, so it must stay at one address for its whole life. RegisterRfOrders()
// picks up the "show" handler present when it runs, which makes its place in the sequence matter.
Simulator::Simulator(const SimOptions& options)
    : metaCom_(options.metaCom), noInstaller_(options.noInstaller), nmea_(static_cast<std::uint32_t>(::getpid()) ^ static_cast<std::uint32_t>(std::time(nullptr))) {
  ports_.push_back({&kAtPortIdentity, options.atCom,
                    std::make_unique<SimPort>(loop_, kAtPortIdentity.name, atCommands_, state_)});
  ports_.push_back({&kGnssPortIdentity, options.gnssCom,
                    std::make_unique<SimPort>(loop_, kGnssPortIdentity.name, gnssCommands_, state_)});
  RegisterOrders(orders_, *this);
  RegisterReplyHabitOrders(orders_, *this);
  RegisterCommandFaultOrders(orders_, *this);
  RegisterGnssOrders(orders_, *this);
  RegisterMbimOrders(orders_, mbim_);
  RegisterDebugPortOrders(orders_, mbim_);
  RegisterMetaOrders(orders_, *this);
  RegisterDeviceRowOrders(orders_, *this);
  RegisterThermalOrders(orders_, *this);
  RegisterRfOrders(orders_, *this);
  RegisterEuiccOrders(orders_, *this);
  RegisterCarrierOrders(orders_, *this);
  RegisterFlashOrders(orders_, *this);
  mbim_.device().function().extensions().onBootMode = [this](std::uint32_t mode, std::uint32_t timeout) {
    OnBootMode(mode, timeout);
  };
  RegisterBodySarOrders(orders_, *this);
  mbim_.device().state().atServiceOffered = !options.noAtService;
}

Simulator::~Simulator() { Shutdown(); }

std::filesystem::path Simulator::controlPath() const { return win32::host::Root() / "sim" / "control.sock"; }

void Simulator::Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The lock on the host root comes first, before anything under it is written. A failure returns at
// once without undoing earlier steps; Shutdown(), called by the destructor, cleans those up.
bool Simulator::Start(std::string& error) {
  if (!rootLock_.Acquire(win32::host::Root(), error)) return false;
  Print("host-root " + win32::host::Root().string());
  StartThermalClock(loop_, state_);  // the adapter's statistics exist before its row
  if (!table_.Put(kAdapterRow, MakePcieAdapterRow())) {
    error = "cannot write the device table " + win32::devices::TablePath().string();
    return false;
  }
  // The installer of the module's drivers has left its entry beside them.
  if (std::string why = WriteInstallerEntry(!noInstaller_); !why.empty()) {
    error = why;
    return false;
  }
  for (auto& p : ports_) {
    if (std::string why = BringUp(p); !why.empty()) {
      error = why;
      return false;
    }
  }
  if (std::string why = BringUpMeta(); !why.empty()) {
    error = why;
    return false;
  }
  if (std::string why = mbim_.BringUp(); !why.empty()) {
    error = why;
    return false;
  }
  Print("mbim " + mbim_.device().path());
  // Listening starts only after the ports and the MBIM function are up, so that orders find a
  // complete module.
  if (!control_.Listen(controlPath(), error)) return false;
  Print("control " + controlPath().string());

  // Both clocks are read together: the loop clock times the epochs, and the UTC value dates their
  // sentences.
  nmeaBase_ = EventLoop::Clock::now();
  nmeaBaseUtc_ = std::time(nullptr);
  ScheduleNmea();
  Print("ready");
  return true;
}

// Blocks until stopFd becomes readable or Quit() stops the loop. A poll failure gives exit code 1,
// and shutdown still follows.
int Simulator::Run(int stopFd) {
  loop_.Watch(stopFd, POLLIN, [this](short) { loop_.Stop(); });
  if (!loop_.Run()) {
    std::perror("kt590-sim: poll");
    exitCode_ = 1;
  }
  loop_.Unwatch(stopFd);
  Shutdown();
  return exitCode_;
}

// Runs at the end of Run() and again from the destructor, so each step has to tolerate being
// repeated. The control socket closes first, ending the intake of orders before the ports go.
void Simulator::Shutdown() {
  control_.Close();
  for (auto& p : ports_) p.port->Close();
  meta_.Close();
  mbim_.TakeDown();
  if (table_.HasAny()) table_.RemoveAll();
}

// Matches without regard to case and returns null for keys outside ports_, such as those of META,
// flash and MBIM rows.
Simulator::Port* Simulator::Find(std::string_view key) {
  const std::string k = Lower(key);
  for (auto& p : ports_)
    if (k == p.identity->key) return &p;
  return nullptr;
}

SimPort* Simulator::FindPort(std::string_view key) {
  Port* p = Find(key);
  // The debug AT port belongs to the MBIM side and is not in ports_, so it is looked up by name
  // here.
  if (!p && Lower(key) == "debug-at") return &mbim_.atDebugPort();
  return p ? p->port.get() : nullptr;
}

std::string Simulator::BringUp(Port& p) {
  std::string error;
  // The port opens before its row is written, since the row carries the path of the opened
  // terminal.
  if (!p.port->Open(error)) return "port " + std::string(p.identity->name) + ": " + error;
  table_.Put(p.identity->key, MakeSerialPortRow(*p.identity, p.comNumber, p.port->path()));
  Print("port " + std::string(p.identity->name) + " COM" + std::to_string(p.comNumber) + " " + p.port->path());
  return {};
}

std::string Simulator::BringUpMeta() {
  std::string error;
  if (!meta_.Open(error)) return "port META: " + error;
  table_.Put(kMetaPortIdentity.key, MakeSerialPortRow(kMetaPortIdentity, metaCom_, meta_.path()));
  Print("port META COM" + std::to_string(metaCom_) + " " + meta_.path());
  return {};
}

void Simulator::TakeDownMeta() {
  meta_.Close();
  table_.Remove(kMetaPortIdentity.key);
}

void Simulator::TakeDown(Port& p) {
  p.port->Close();
  table_.Remove(p.identity->key);
}

// Compares exactly, so callers pass a key already put through Lower(). A row counts as known even
// while it is dropped, which is what lets RestorePort() accept it.
bool Simulator::KnownRow(const std::string& key) const {
  if (key == kMetaPortIdentity.key || key == kFlashRow || mbim_.Owns(key)) return true;
  for (const auto& p : ports_)
    if (key == p.identity->key) return true;
  return false;
}

std::string Simulator::DropPort(std::string_view key) {
  const std::string k = Lower(key);
  if (!KnownRow(k)) return "unknown row " + std::string(key);
  // Refused until PowerUp(), which brings all the ports up itself and would undo or collide with a
  // change made in between.
  if (rebooting_) return "reboot in progress";
  if (k == kMetaPortIdentity.key) {
    if (!meta_.present()) return "port meta is already dropped";
    TakeDownMeta();
    return {};
  }
  if (k == kFlashRow) {
    if (!table_.Has(kFlashRow)) return "port flash is already dropped";
    table_.Remove(kFlashRow);
    return {};
  }
  if (mbim_.Owns(k)) return mbim_.DropRow(k);
  // Cannot be null: KnownRow() accepted the key and the META, flash and MBIM cases have returned,
  // which leaves only ports_.
  Port* p = Find(k);
  if (!p->port->present()) return "port " + std::string(p->identity->key) + " is already dropped";
  TakeDown(*p);
  return {};
}

std::string Simulator::RestorePort(std::string_view key) {
  const std::string k = Lower(key);
  if (!KnownRow(k)) return "unknown row " + std::string(key);
  if (rebooting_) return "reboot in progress";
  if (k == kMetaPortIdentity.key) {
    if (meta_.present()) return "port meta is present";
    return BringUpMeta();
  }
  if (k == kFlashRow) {
    if (table_.Has(kFlashRow)) return "port flash is present";
    table_.Put(kFlashRow, MakeFlashPortRow());
    return {};
  }
  if (mbim_.Owns(k)) return mbim_.RestoreRow(k);
  Port* p = Find(k);
  if (p->port->present()) return "port " + std::string(p->identity->key) + " is present";
  return BringUp(*p);
}

// Changes the table row alone; the port behind it stays as it is.
std::string Simulator::SetRowProblem(std::string_view key, std::uint32_t problemCode) {
  const std::string k = Lower(key);
  if (!KnownRow(k)) return "unknown row " + std::string(key);
  if (!table_.SetProblem(k, problemCode)) return "cannot write the device table";
  return {};
}

std::string Simulator::SetRowDriver(std::string_view key, const std::string& version) {
  const std::string k = Lower(key);
  if (!KnownRow(k)) return "unknown row " + std::string(key);
  if (!table_.SetDriverVersion(k, version)) return "cannot write the device table";
  return {};
}

void Simulator::Reboot(std::function<void(const std::string& error)> done) {
  if (std::string why = TakeDownForReboot(); !why.empty()) return done(why);
  // The timer now owns the power-up. Clearing the flag makes FinishReboot() refuse, so PowerUp()
  // cannot run twice for one reboot.
  heldDown_ = false;
  loop_.After(kRebootDowntime, [this, done = std::move(done)] { PowerUp(done); });
}

// Leaves the module off the bus until PowerUp() is called, by the timer in Reboot() or by
// FinishReboot(). A second call before then is refused and changes nothing.
std::string Simulator::TakeDownForReboot() {
  if (rebooting_) return "reboot in progress";
  rebooting_ = true;
  heldDown_ = true;
  for (auto& p : ports_) TakeDown(p);
  TakeDownMeta();
  table_.Remove(kFlashRow);
  mbim_.LeaveBus();
  return {};
}

void Simulator::FinishReboot(std::function<void(const std::string& error)> done) {
  if (!heldDown_) return done("the module is not held down");
  heldDown_ = false;
  PowerUp(done);
}

// A failing part does not stop the others from coming up, and done receives the first error, or
// empty text on success. The flash row is not put back here.
void Simulator::PowerUp(const std::function<void(const std::string& error)>& done) {
  rebooting_ = false;
  state_.gnssPower = false;  // the receiver starts powered off
  state_.configUrl.PowerCycle();
  state_.euicc.Restart();
  std::string error;
  // The PCIe function rejoins the bus first, then the ports enumerate.
  if (std::string why = mbim_.BringUp(); !why.empty()) error = why;
  for (auto& p : ports_) {
    if (std::string why = BringUp(p); !why.empty() && error.empty()) error = why;
  }
  if (std::string why = BringUpMeta(); !why.empty() && error.empty()) error = why;
  done(error);
}

void Simulator::RebootSoon(std::chrono::milliseconds delay) {
  loop_.After(delay, [this] {
    // The radio model and functionality are reset after the delay, just before the ports go down,
    // so the old values remain visible until then.
    state_.rf.AfterReboot();
    state_.fields.functionality = 1;
    Reboot([](const std::string& error) {
      if (!error.empty()) Print("self reboot: " + error);
    });
  });
}

void Simulator::Quit() {
  // Let the reply go out first.
  loop_.After(std::chrono::milliseconds(0), [this] { loop_.Stop(); });
}

void Simulator::ScheduleNmea() {
  ++nmeaEpoch_;
  // Counted from the fixed base and not from now, so late callbacks do not add up: epoch 10 is due
  // at the base plus ten intervals.
  loop_.At(nmeaBase_ + kNmeaInterval * nmeaEpoch_, [this] {
    EmitNmea();
    ScheduleNmea();
  });
}

void Simulator::EmitNmea() {
  // The epoch count keeps running while the receiver is off or the port is gone, so sentence times
  // are right once output resumes. A pending corruption also waits.
  if (!state_.gnssPower) return;
  SimPort* gnss = FindPort(kGnssPortIdentity.key);
  if (!gnss || !gnss->present()) return;
  GnssState& g = state_.gnss;
  const auto now = GnssState::Clock::now();
  const bool fix = g.HasFix(now);
  // The receiver drifts east at half a metre a second once it has a fix.
  std::vector<std::string> sentences =
      nmea_.Build(nmeaBaseUtc_ + static_cast<std::time_t>(nmeaEpoch_), fix, 0.5 * g.SecondsFixed(now));
  // A corruption order spoils the first sentence of the next epoch.
  if (!sentences.empty() && g.corruptNext != GnssState::Corruption::kNone) {
    std::string& first = sentences.front();
    if (g.corruptNext == GnssState::Corruption::kChecksum) {
      // The last character always changes: 0 becomes 1, and anything else becomes 0.
      first.back() = first.back() == '0' ? '1' : '0';
    } else {
      // The other corruption cuts the sentence short, so 60 characters become 30.
      first.resize(first.size() / 2);
    }
    g.corruptNext = GnssState::Corruption::kNone;
  }
  std::string text;
  for (const auto& sentence : sentences) text += "+ELCS: " + sentence + "\r\n";
  gnss->SendUnsolicited(std::move(text));
}

}  // namespace sim
