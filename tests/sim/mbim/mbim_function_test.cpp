// The simulated module's MBIM function without its pty: the OPEN/CLOSE
// life, the payload layouts its extension services insist on, and the
// ordered faults on completions. Its AT tunnel runs against any AT
// interpreter; here a stub that records what it was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mbim/extension_services.h"
#include "mbim/mbim_function.h"
#include "mbim/workbench_services.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_status.h"

namespace {

using mbim::Bytes;
using mbim::Message;

// Hands MBIM messages straight to the function's Receive() and examines the messages it returns,
// with no transport or event loop in between. The helpers build payloads, and the fixture numbers
// the commands and checks that each completion belongs to its command. Effects are then read from
// the completion, from the modem state the function shares with the fixture, or from this stub,
// which answers OK to everything and keeps only the last text it was given. Apart from the test of
// the closed function, each test opens the function first, since commands are refused until then.
class StubAt : public sim::AtResponder {
 public:
  std::string Answer(std::string_view text) override {
    asked = std::string(text);
    return "\r\nOK\r\n";
  }
  std::string asked;
};

// Each value takes four bytes with nothing between, so Words({2, 1}) is a payload of 8 bytes.
Bytes Words(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  mbim::ByteWriter w(out);
  for (auto v : words) w.U32(v);
  return out;
}

// The tunnel's payload has a fixed size of 1024 bytes: the text, then zeros to the end. The text
// must fit within that.
Bytes Tunnel(const std::string& text) {
  Bytes b(1024, 0);
  std::memcpy(b.data(), text.data(), text.size());
  return b;
}

// One item is 32 bytes: a name field of 28, zero-filled after the name, and the value at offset
// 28. "md_at_interface" has 15 characters and so leaves 13 zeros. With terminate off, the whole
// field is overwritten with 'x', whatever name was given, so that no zero ends it.
Bytes DipcItem(const std::string& name, std::uint32_t value, bool terminate = true) {
  Bytes b(32, 0);
  std::memcpy(b.data(), name.data(), std::min<std::size_t>(name.size(), 28));
  if (!terminate) std::memset(b.data(), 'x', 28);
  mbim::ByteWriter(b).PatchU32(28, value);
  return b;
}

// Joins the parts in order without padding: a count word and one item make 4 + 32 = 36 bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class MbimFunction : public ::testing::Test {
 protected:
  std::vector<sim::MbimFunction::Output> Send(const Message& m) { return function_.Receive(m); }
  // The status of one command's completion.
  std::uint32_t Status(const mbim::Uuid& service, std::uint32_t cid, mbim::CommandType type, Bytes info) {
    // A new id for each command lets the check below tie the completion to this very command.
    auto out = Send(Message::Command(++tid_, service, cid, type, std::move(info)));
    EXPECT_EQ(out.size(), 1u);
    // EXPECT_EQ does not leave the helper, so an empty list has to be caught before out[0] is
    // read.
    if (out.empty()) return 0xFFFFFFFF;
    EXPECT_EQ(out[0].message.type, mbim::kCommandDone);
    EXPECT_EQ(out[0].message.transactionId, tid_);
    return out[0].message.status;
  }
  // at(0) throws if nothing came back, where [0] would read past the end. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void Open() { ASSERT_EQ(Send(Message::Open(++tid_, 4096)).at(0).message.type, mbim::kOpenDone); }

  StubAt at_;
  sim::ModuleState module_ = sim::ModuleState::Default();
  sim::MbimModemState state_;
  // Works on the fixture's own module_ and state_: tests change them directly and expect the next
  // answer to show it. It is declared after the three objects it is built from.
  sim::MbimFunction function_{at_, module_, state_};
  // Raised before each use, so the first id is 1; MBIM keeps transaction id 0 for messages the
  // host did not ask for.
  std::uint32_t tid_ = 0;
};

TEST_F(MbimFunction, TakesCommandsOnlyBetweenOpenAndClose) {
  // Sent by hand, not through Status(), which expects a completion; a closed function answers with
  // an error message instead.
  auto out = Send(Message::Command(1, mbim::kBasicConnect, mbim::kCidRadioState, mbim::kQuery, {}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message.type, mbim::kFunctionErrorMsg);
  EXPECT_EQ(out[0].message.errorStatus, mbim::kErrorNotOpened);
  // Nothing is indicated to a host that has not opened the function; the same kind of call yields
  // a message once it is open.
  EXPECT_FALSE(function_.Indication(mbim::kCidRadioState));
  Open();
  EXPECT_EQ(Status(mbim::kBasicConnect, mbim::kCidRadioState, mbim::kQuery, {}), mbim::kStatusSuccess);
  EXPECT_TRUE(function_.Indication(mbim::kCidRegisterState));
  EXPECT_EQ(Send(Message::Close(9)).at(0).message.type, mbim::kCloseDone);
  // The first close ended the session, so a second one meets a function that is no longer open.
  EXPECT_EQ(Send(Message::Close(10)).at(0).message.errorStatus, mbim::kErrorNotOpened);
}

TEST_F(MbimFunction, ExtensionPayloadsMustKeepTheirLayout) {
  Open();
  using sim::kAtTunnelService, sim::kTracePortService, sim::kUsbProfileService, sim::kFirmwareUpdateService,
      sim::kToolsService;
  Bytes tunnelGarbage = Tunnel("AT\r");
  // The text ends at byte 3, so a single byte at 700 lies behind its terminator, where only zeros
  // are accepted.
  tunnelGarbage[700] = 1;
  // No zero anywhere, so the text runs past the 512 bytes it may have.
  Bytes full(1024, 'A');
  struct Case {
    const char* what;
    mbim::Uuid service;
    std::uint32_t cid;
    mbim::CommandType type;
    Bytes info;
    std::uint32_t status;
  };
  const std::uint32_t ok = mbim::kStatusSuccess, bad = mbim::kStatusInvalidParameters,
                      unsupported = mbim::kStatusNoDeviceSupport;
  // All rows go to the same open function in this order, and the checks after the loop read what
  // they leave behind. Moving an accepted row can therefore change the expected end state.
  const std::vector<Case> cases = {
      {"tunnel text", kAtTunnelService, 1, mbim::kSet, Tunnel("AT\r"), ok},
      {"tunnel 512 bytes, no terminator", kAtTunnelService, 1, mbim::kSet, Cat({Bytes(512, 'A'), Bytes(512, 0)}), ok},
      {"tunnel short payload", kAtTunnelService, 1, mbim::kSet, Bytes(1023, 0), bad},
      {"tunnel bytes after the text", kAtTunnelService, 1, mbim::kSet, tunnelGarbage, bad},
      {"tunnel text beyond 512 bytes", kAtTunnelService, 1, mbim::kSet, full, bad},
      {"tunnel empty text", kAtTunnelService, 1, mbim::kSet, Bytes(1024, 0), bad},
      {"tunnel query", kAtTunnelService, 1, mbim::kQuery, Tunnel("AT\r"), unsupported},
      {"trace on", kTracePortService, 1, mbim::kSet, Words({2, 1}), ok},
      {"trace status 2", kTracePortService, 1, mbim::kSet, Words({2, 2}), bad},
      {"trace no port", kTracePortService, 1, mbim::kSet, Words({0, 1}), bad},
      {"trace unknown port", kTracePortService, 1, mbim::kSet, Words({512, 1}), bad},
      {"trace short", kTracePortService, 1, mbim::kSet, Words({2}), bad},
      {"trace other CID", kTracePortService, 2, mbim::kSet, Words({2, 1}), unsupported},
      {"usb on", kUsbProfileService, 1, mbim::kSet, Words({8, 1}), ok},
      {"boot mode 3", kFirmwareUpdateService, 1, mbim::kSet, Words({3, 10}), ok},
      {"boot mode 2", kFirmwareUpdateService, 1, mbim::kSet, Words({2, 10}), bad},
      {"dual IPC of 1", kToolsService, 2, mbim::kSet, Cat({Words({1}), DipcItem("md_at_interface", 1)}), ok},
      {"dual IPC of 0", kToolsService, 2, mbim::kSet, Words({0}), ok},
      {"dual IPC of 7", kToolsService, 2, mbim::kSet, Cat({Words({7}), Bytes(7 * 32, 0)}), bad},
      {"dual IPC length", kToolsService, 2, mbim::kSet, Cat({Words({1}), DipcItem("md_at_interface", 1), Bytes(3)}),
       bad},
      {"dual IPC name", kToolsService, 2, mbim::kSet, Cat({Words({1}), DipcItem("md_at_port", 1)}), bad},
      {"dual IPC unterminated", kToolsService, 2, mbim::kSet, Cat({Words({1}), DipcItem("", 1, false)}), bad},
      {"time", kToolsService, 1, mbim::kSet, Words({2024, 2, 29, 23, 59, 59}), ok},
      {"time Feb 30", kToolsService, 1, mbim::kSet, Words({2024, 2, 30, 0, 0, 0}), bad},
      {"time query with payload", kToolsService, 1, mbim::kQuery, Words({1}), bad},
      {"trace level", kToolsService, 8, mbim::kSet, Words({15, 4}), ok},
      {"trace level command 16", kToolsService, 8, mbim::kSet, Words({16, 4}), bad},
      {"unknown service", *mbim::ParseUuid("11111111-2222-3333-4444-555555555555"), 1, mbim::kSet, {}, unsupported},
  };
  for (const auto& c : cases) EXPECT_EQ(Status(c.service, c.cid, c.type, c.info), c.status) << c.what;
  // The 512-byte text was the last one accepted. The tunnel rows after it were turned down without
  // reaching the interpreter, or this would hold their text.
  EXPECT_EQ(at_.asked, std::string(512, 'A'));
  // Set by {2, 1}; the rows refused after it, such as {512, 1}, left the mask alone.
  EXPECT_EQ(state_.debugPorts, 2u);
  EXPECT_EQ(state_.usbProfile, 8u);
  EXPECT_EQ(state_.bootMode, 3u);
  // The accepted count of 0 came after the accepted count of 1, and the refused rows that follow
  // did not put another in its place.
  EXPECT_EQ(state_.dualIpcCount, 0u);
  // 15 is the last command index accepted here; 16 is refused.
  EXPECT_EQ(state_.traceLevels[15], 4u);
}

TEST_F(MbimFunction, OrderedFaultsApplyToTheirTargetOnly) {
  Open();
  // Faults are ordered by the name of a service, so the same function can drop one service's
  // answer, fail another's and delay a third's.
  function_.faults().For("attunnel").dropCount = 1;
  function_.faults().For("tools").failStatus = 0x12;
  function_.faults().For("tools").failCount = 1;
  function_.faults().For("basic").delayMs = 250;
  // A dropped completion means no output at all, so Status(), which expects exactly one, cannot be
  // used for it.
  EXPECT_TRUE(Send(Message::Command(50, sim::kAtTunnelService, 1, mbim::kSet, Tunnel("AT\r"))).empty());
  // The same command again: the count of 1 is used up, so it is answered.
  EXPECT_EQ(Status(sim::kAtTunnelService, 1, mbim::kSet, Tunnel("AT\r")), mbim::kStatusSuccess);
  EXPECT_EQ(Status(sim::kToolsService, 1, mbim::kQuery, {}), 0x12u);
  EXPECT_EQ(Status(sim::kToolsService, 1, mbim::kQuery, {}), mbim::kStatusSuccess);
  auto out = Send(Message::Command(60, mbim::kBasicConnect, mbim::kCidRadioState, mbim::kQuery, {}));
  ASSERT_EQ(out.size(), 1u);
  // The function does not wait itself; it returns the delay with the message, so the test takes no
  // 250 ms.
  EXPECT_EQ(out[0].delay.count(), 250);
  // The record holds the service, the CID, the type and the payload, where "-" stands for an empty
  // one.
  EXPECT_EQ(function_.lastCommand(), "a289cc33-bcbb-8b4f-b6b0-133ec2aae6df 3 query -");
}

// The workbench's two services: the AT text with its zero, answered with
// the reply and a zero; the device mode as three values; both listed, the AT
// service only while the module offers it.
TEST_F(MbimFunction, WorkbenchServicesAnswerAndAreListedWhileOffered) {
  Open();
  using sim::kAtDeviceService, sim::kDeviceModeService;
  // Like Status(), but returns the whole message so that its payload can be compared. If nothing
  // came back it returns an empty message.
  auto answer = [&](const mbim::Uuid& service, std::uint32_t cid, mbim::CommandType type, Bytes info) {
    auto out = Send(Message::Command(++tid_, service, cid, type, std::move(info)));
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? Message{} : out[0].message;
  };
  // Four bytes in all: unlike the tunnel's, this payload is as long as its text and the zero, with
  // no padding.
  const Bytes text = {'A', 'T', '\r', 0};
  Message m = answer(kAtDeviceService, 1, mbim::kSet, text);
  EXPECT_EQ(m.status, mbim::kStatusSuccess);
  EXPECT_EQ(m.info, (Bytes{'\r', '\n', 'O', 'K', '\r', '\n', 0}));
  // The terminating zero belongs to the payload only and is taken off before the text reaches the
  // interpreter.
  EXPECT_EQ(at_.asked, "AT\r");
  state_.deviceMode = {2, 5, 9};
  m = answer(kDeviceModeService, 3, mbim::kQuery, {});
  // The three values come back as three words, 12 bytes, in the order they are stored.
  EXPECT_EQ(m.info, Words({2, 5, 9}));

  const std::uint32_t bad = mbim::kStatusInvalidParameters, unsupported = mbim::kStatusNoDeviceSupport;
  EXPECT_EQ(Status(kAtDeviceService, 1, mbim::kSet, {'A', 'T'}), bad);          // no zero
  EXPECT_EQ(Status(kAtDeviceService, 1, mbim::kSet, {'A', 0, 'T', 0}), bad);    // bytes after it
  EXPECT_EQ(Status(kAtDeviceService, 1, mbim::kSet, {0}), bad);                 // no text
  EXPECT_EQ(Status(kAtDeviceService, 1, mbim::kQuery, text), unsupported);
  EXPECT_EQ(Status(kDeviceModeService, 3, mbim::kQuery, Words({1})), bad);
  EXPECT_EQ(Status(kDeviceModeService, 1, mbim::kQuery, {}), unsupported);

  // Asks for the list afresh each time, so a change to the state shows in the next call. The
  // answer goes through the outer m and replaces what it held.
  auto listed = [&] {
    m = answer(mbim::kBasicConnect, mbim::kCidDeviceServices, mbim::kQuery, {});
    auto list = mbim::DecodeDeviceServices(m.info);
    std::vector<mbim::Uuid> ids;
    if (list)
      for (const auto& e : list->services) ids.push_back(e.service);
    return ids;
  };
  auto has = [](const std::vector<mbim::Uuid>& ids, const mbim::Uuid& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  EXPECT_TRUE(has(listed(), kAtDeviceService));
  EXPECT_TRUE(has(listed(), kDeviceModeService));
  state_.atServiceOffered = false;
  EXPECT_FALSE(has(listed(), kAtDeviceService));
  EXPECT_TRUE(has(listed(), kDeviceModeService));
  // The text accepted at the start is now refused: the switch governs the answering as well as the
  // listing.
  EXPECT_EQ(Status(kAtDeviceService, 1, mbim::kSet, text), unsupported);
}

// A cut answer keeps its first bytes; a wrong id answers a transaction the
// host never began. Each lasts its count.
TEST_F(MbimFunction, CutAndWrongIdFaultsLastTheirCount) {
  Open();
  // The full device mode answer is three words, 12 bytes; a cut at 8 leaves the first two.
  function_.faults().For("devmode").cutBytes = 8;
  function_.faults().For("devmode").cutCount = 1;
  function_.faults().For("atservice").wrongIdCount = 1;
  auto out = Send(Message::Command(++tid_, sim::kDeviceModeService, 3, mbim::kQuery, {}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].message.info.size(), 8u);
  out = Send(Message::Command(++tid_, sim::kDeviceModeService, 3, mbim::kQuery, {}));
  EXPECT_EQ(out.at(0).message.info.size(), 12u);
  out = Send(Message::Command(++tid_, sim::kAtDeviceService, 1, mbim::kSet, {'A', 'T', 0}));
  // Sent by hand because Status() would itself fail on a foreign id; the next command uses it to
  // show that the right id is back.
  EXPECT_NE(out.at(0).message.transactionId, tid_);
  EXPECT_EQ(Status(sim::kAtDeviceService, 1, mbim::kSet, {'A', 'T', 0}), mbim::kStatusSuccess);
}

// What any MBIM host reads: a named custom data class, the automatic
// register mode while registered, the internet context of the active
// connection, the network's own data class while attached, and the
// software radio switched by a set, with an indication.
TEST_F(MbimFunction, BasicConnectAnswersWhatAStandardHostReads) {
  Open();
  // Returns only the payload, for the decoders below; with no completion it is empty.
  auto query = [&](std::uint32_t cid, Bytes info = {}) {
    auto out = Send(Message::Command(++tid_, mbim::kBasicConnect, cid, mbim::kQuery, std::move(info)));
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? Bytes{} : out[0].message.info;
  };
  const auto caps = mbim::DecodeDeviceCaps(query(mbim::kCidDeviceCaps));
  ASSERT_TRUE(caps);
  // The top bit is MBIM's flag for a custom data class, the one that the name below describes.
  EXPECT_TRUE(caps->dataClass & 0x80000000u);
  EXPECT_EQ(caps->customDataClass, L"5G NR");
  const auto reg = mbim::DecodeRegistrationState(query(mbim::kCidRegisterState));
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->registerMode, 1u);
  // The data class of the network the module is on, never the custom one.
  struct Case {
    sim::NetworkPreset network;
    std::uint32_t dataClass;
  };
  // In MBIM's data classes 0x20 is LTE and 0x04 is UMTS. EN-DC is anchored on LTE, so it gives the
  // same value as LTE, and without a network no bit is set.
  for (const Case& c : {Case{sim::NetworkPreset::kEndc, 0x20}, Case{sim::NetworkPreset::kLte, 0x20},
                        Case{sim::NetworkPreset::kUmts, 0x04}, Case{sim::NetworkPreset::kNone, 0}}) {
    module_.network = c.network;
    const auto packet = mbim::DecodePacketService(query(mbim::kCidPacketService));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->highestAvailableDataClass, c.dataClass) << static_cast<int>(c.network);
    // Every bit reported must also be among the device's capabilities; with no network this holds
    // trivially, as 0 & x is 0.
    EXPECT_EQ(packet->highestAvailableDataClass & caps->dataClass, packet->highestAvailableDataClass);
  }
  // The query names its session in the payload: four zero bytes are session 0.
  const auto connect = mbim::DecodeConnectInfo(query(mbim::kCidConnect, Bytes(4, 0)));
  ASSERT_TRUE(connect);
  EXPECT_EQ(connect->contextType, *mbim::ParseUuid("7E5E2A7E-4E6F-7272-736B-656E7E5E2A7E"));

  // Off first and then on, so both directions are seen and the radio is left on.
  for (std::uint32_t radio : {0u, 1u}) {
    auto out = Send(Message::Command(++tid_, mbim::kBasicConnect, mbim::kCidRadioState, mbim::kSet, Words({radio})));
    // A set yields two messages, the completion and then the indication, so Status() with its
    // single output does not fit here.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message.status, mbim::kStatusSuccess);
    EXPECT_EQ(out[1].message.type, mbim::kIndicateStatusMsg);
    const auto state = mbim::DecodeRadioState(out[1].message.info);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->software, radio);
    EXPECT_EQ(state_.softwareRadio, radio);
  }
  // A radio switch knows only 0 and 1, so 2 is a bad parameter, while setting the register state
  // below is not supported at all.
  EXPECT_EQ(Status(mbim::kBasicConnect, mbim::kCidRadioState, mbim::kSet, Words({2})), mbim::kStatusInvalidParameters);
  EXPECT_EQ(Status(mbim::kBasicConnect, mbim::kCidRegisterState, mbim::kSet, Words({1})), mbim::kStatusNoDeviceSupport);
}

}  // namespace
