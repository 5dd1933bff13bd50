// The module's MBIM endpoint as a character device: a raw pty whose slave a
// host opens as it would /dev/wwan0mbim0. Every transfer goes out in one
// write; what the host writes is cut into transfers by their length field and
// put together across fragments. Lives in the simulator's event loop.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "mbim_function.h"
#include "mbn/mbim_fragments.h"
#include "mbn/mbim_stream.h"
#include "sim/event_loop.h"
#include "sim/pty_pair.h"

namespace sim {

class MbimDevice {
 public:
  // Transfers not yet written beyond this are discarded, as a function's
  // buffer overflows when nobody reads the device.
  static constexpr std::size_t kBacklogLimit = 256;

  MbimDevice(EventLoop& loop, AtResponder& at, const ModuleState& module);
  ~MbimDevice();
  MbimDevice(const MbimDevice&) = delete;
  MbimDevice& operator=(const MbimDevice&) = delete;

  // A new pty, the function not opened. Closes an earlier one.
  bool Open(std::string& error);
  // The host sees a hang-up; delayed completions are discarded.
  void Close();

  bool present() const { return pty_.isOpen(); }
  const std::string& path() const { return pty_.slavePath(); }
  MbimFunction& function() { return function_; }
  MbimModemState& state() { return state_; }

  // Sends the state indication of a basic-connect CID; false while the host
  // has not opened the function.
  bool Indicate(std::uint32_t cid);
  // Sends an indication of one of the maker's services (an unsolicited
  // line of the AT tunnel, say); false while not opened.
  bool Notify(const mbim::Uuid& service, std::uint32_t cid, mbim::Bytes info);

 private:
  void OnEvents(short revents);
  void OnReadable();
  void Send(const mbim::Message& message);
  void Flush();

  EventLoop& loop_;
  MbimModemState state_;
  MbimFunction function_;
  PtyPair pty_;
  mbim::TransferReader reader_;
  mbim::MessageAssembler assembler_;
  std::deque<mbim::Bytes> out_;
  std::size_t outSent_ = 0;
  std::set<EventLoop::TimerId> delayed_;
};

}  // namespace sim
