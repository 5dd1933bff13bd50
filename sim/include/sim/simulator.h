// The simulated module as a whole: its ports, the shared module state, the
// GNSS receiver's NMEA stream, its rows in the device table and the control
// socket that takes fault orders. Runs on one event loop thread.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mbim/mbim_module.h"
#include "sim/at_command_table.h"
#include "sim/control_server.h"
#include "sim/device_rows.h"
#include "sim/device_table_writer.h"
#include "sim/download_mode.h"
#include "sim/event_loop.h"
#include "sim/host_root_lock.h"
#include "sim/meta_port.h"
#include "sim/module_state.h"
#include "sim/nmea_epoch.h"
#include "sim/order_table.h"
#include "sim/sim_options.h"
#include "sim/sim_port.h"

namespace sim {

class Simulator {
 public:
  // How long the ports stay away during a reboot.
  static constexpr std::chrono::milliseconds kRebootDowntime{500};
  static constexpr std::chrono::milliseconds kNmeaInterval{1000};
  // How long a rebooting command's reply has to go out before the ports drop.
  static constexpr std::chrono::milliseconds kRebootAfterReply{100};

  // The host root must already be in effect (win32::host::Root()).
  explicit Simulator(const SimOptions& options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Takes the host root (refused while another simulator holds it), brings
  // up the ports, the device-table rows and the control socket and prints
  // the start-up lines, "ready" last.
  bool Start(std::string& error);
  // Runs until a stop signal (readable stopFd) or the "quit" order, then
  // removes the rows, closes the ports and the socket. Returns the exit code.
  int Run(int stopFd);
  // Removes the rows, closes the ports and the socket; done by Run, and safe
  // to call again.
  void Shutdown();

  // Used by the orders.
  SimPort* FindPort(std::string_view key);  // "at", "gnss", any case
  // Any row by name, any case: the ports "at", "gnss" and "meta", the
  // adapter (kAdapterRow), the flash port (kFlashRow) and the debug ports
  // ("debug-at" ... "debug-gnsstest"). Empty on success, else why not.
  std::string DropPort(std::string_view key);
  std::string RestorePort(std::string_view key);
  // The problem number a row's node is left with (0 clears it) and the
  // driver version installed for it, kept until changed again.
  std::string SetRowProblem(std::string_view key, std::uint32_t problemCode);
  std::string SetRowDriver(std::string_view key, const std::string& version);
  // Drops every port and takes the PCIe function off the bus (the adapter,
  // the MBIM function and the debug ports go with it), waits
  // kRebootDowntime, powers the module up afresh (GNSS off) and brings the
  // adapter and the ports of its USB profile back; `done` runs then with an
  // empty text, or at once with the reason it cannot.
  void Reboot(std::function<void(const std::string& error)> done);
  // The same reboot in two steps, for a test that must see the module away
  // before it comes back: TakeDownForReboot leaves everything down (an
  // empty text, or why it cannot), and FinishReboot powers up as Reboot does
  // after its downtime.
  std::string TakeDownForReboot();
  void FinishReboot(std::function<void(const std::string& error)> done);
  ModuleState& state() { return state_; }
  // A reboot the module itself starts (AT+CFUN=15), after `delay`: the RF
  // state and the functionality level return to their start values.
  void RebootSoon(std::chrono::milliseconds delay);
  MetaPort& meta() { return meta_; }
  DownloadMode& download() { return download_; }
  void Quit();

  std::filesystem::path controlPath() const;

 private:
  struct Port {
    const PortIdentity* identity;
    int comNumber;
    std::unique_ptr<SimPort> port;
  };

  Port* Find(std::string_view key);
  bool KnownRow(const std::string& key) const;
  std::string BringUp(Port& p);
  std::string BringUpMeta();
  void TakeDownMeta();
  void TakeDown(Port& p);
  // Brings the module back after a reboot's downtime and runs `done`.
  void PowerUp(const std::function<void(const std::string& error)>& done);
  // A firmware-update set: 1 download mode, 0 a normal boot, 3 the wait.
  void OnBootMode(std::uint32_t mode, std::uint32_t timeout);
  void ScheduleNmea();
  void EmitNmea();
  static void Print(const std::string& line);

  HostRootLock rootLock_;  // first made, last gone: held while anything below touches the root
  EventLoop loop_;
  ModuleState state_ = ModuleState::Default();
  const CommandTable atCommands_ = BuildAtPortCommands();
  const CommandTable gnssCommands_ = BuildGnssPortCommands();
  std::vector<Port> ports_;
  DeviceTableWriter table_;
  OrderTable orders_;
  ControlServer control_{loop_, orders_};
  MbimModule mbim_{loop_, atCommands_, state_, table_};
  MetaPort meta_{loop_, state_};
  DownloadMode download_{loop_, state_, table_,
                         {[this] { return TakeDownForReboot(); },
                          [this] {
                            heldDown_ = false;  // back by itself: nothing left for "reboot release"
                            PowerUp([](const std::string&) {});
                          },
                          [](const std::string& l) { Print(l); }}};
  int metaCom_;
  bool noInstaller_;
  NmeaEpochBuilder nmea_;
  EventLoop::Clock::time_point nmeaBase_;
  std::time_t nmeaBaseUtc_ = 0;
  long long nmeaEpoch_ = 0;
  bool rebooting_ = false;
  bool heldDown_ = false;
  std::uint32_t downloadWait_ = 0;  // seconds, from a boot-mode 3 set  // down by TakeDownForReboot, until FinishReboot
  int exitCode_ = 0;
};

}  // namespace sim
