// The META library against the simulated module's META port: the mode
// switch, each RF entry's records and success rule, an unknown ordinal, real
// time-outs, error orders and a port that goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "metacore/MetaCore.h"
#include "metacore/meta_frame.h"
#include "sim/sim_process.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/library.h"

namespace {

namespace fs = std::filesystem;
using namespace metacore;
using Clock = std::chrono::steady_clock;

// Each test gets a fresh host root, simulator process and library load. Tests that keep their
// handle in handle_ leave its release to TearDown.
class MetaTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = root_.path() / "C" / "Orvessa";
    fs::create_directories(folder);
    fs::create_symlink(METACORE_LIBRARY, folder / fs::path(METACORE_LIBRARY).filename());
    ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
    lib_ = LoadLibraryA(kLibraryFile);
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    // The handle goes first because Bind needs the library still loaded. A test that has released
    // handle_ itself left it negative, so it is not released twice.
    if (handle_ > 0) Bind<ReleaseHandleFn>(kReleaseHandle)(&handle_);
    FreeLibrary(lib_);
    ::unsetenv(win32::host::kProgramDirVariable);
  }

  // Looks the entry up by number on each call and casts it to Fn. The cast cannot check the
  // signature, so Fn has to be the type that belongs to the ordinal.
  template <class Fn>
  Fn Bind(int ordinal) {
    FARPROC entry = GetProcAddress(lib_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(entry, nullptr) << ordinal;
    return win32::EntryAs<Fn>(entry);
  }

  // Builds the connect record with the port number in its first word. Fields are written at fixed
  // byte offsets, and whatever is not set here stays zero.
  std::vector<std::uint8_t> ConnectRequest(int com) {
    std::vector<std::uint8_t> req(kConnectRequestSize, 0);
    PutU32(req.data(), static_cast<std::uint32_t>(com));
    PutU32(req.data() + 4, 9);
    PutU32(req.data() + 8, 255);
    PutU32(req.data() + 148, 60000);
    PutU32(req.data() + 152, 9);
    PutU32(req.data() + 168, 0x12);
    return req;
  }

  // Opens a handle, prepares it and connects on the simulator's META port.
  int Enter() {
    // The steps run in the order the library demands, and the first nonzero result is returned as
    // it is. The handle is stored in handle_ at once, so TearDown can release it even when a later
    // step fails.
    if (int r = Bind<OpenHandleFn>(kOpenHandle)(&handle_, 1); r != 0) return r;
    if (int r = Bind<HandleStepFn>(kModeStep)(handle_); r != 0) return r;
    const auto req = ConnectRequest(sim_.port("META").comNumber);
    std::vector<std::uint8_t> report(kConnectReportSize, 0);
    int stop = 0;
    return Bind<ConnectFn>(kConnect)(handle_, req.data(), kConnectRequestSize, &stop, report.data());
  }

  // Must stay above sim_, whose initializer takes this path. Members are built in this order and
  // destroyed in reverse, so the simulator is gone before its root is.
  testing_support::ScopedHostRoot root_;
  sim::SimProcess sim_{sim::SimProcess::Options{root_.path(), {}, {}, std::chrono::milliseconds(10000)}};
  HMODULE lib_ = nullptr;
  // A negative value means that no handle is held.
  int handle_ = -1;
};

TEST_F(MetaTarget, ModeSwitchEntersAndLeavesMetaModeInOrder) {
  ASSERT_EQ(Bind<OpenHandleFn>(kOpenHandle)(&handle_, 1), 0);
  EXPECT_GT(handle_, 0);
  EXPECT_EQ(Bind<SetStatusCallbackFn>(kSetStatusCallback)(handle_, [](int) {}, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Bind<SetSecondCallbackFn>(kSetSecondCallback)(handle_, [](const void*, int) {}, 0), 0);
  // Connecting before the prepare step is refused without reaching the target.
  const auto req = ConnectRequest(sim_.port("META").comNumber);
  std::vector<std::uint8_t> report(kConnectReportSize, 0);
  int stop = 0;
  // The same request is refused here and accepted two lines on, so the prepare step alone makes
  // the difference.
  EXPECT_EQ(Bind<ConnectFn>(kConnect)(handle_, req.data(), kConnectRequestSize, &stop, report.data()), kNotPrepared);
  ASSERT_EQ(Bind<HandleStepFn>(kModeStep)(handle_), 0);
  ASSERT_EQ(Bind<ConnectFn>(kConnect)(handle_, req.data(), kConnectRequestSize, &stop, report.data()), 0);
  EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(handle_, 5000, 10), 0);
  EXPECT_EQ(Bind<TimedStepFn>(kReadyStep)(handle_, 5000, 1), 0);
  EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(handle_, 5000, 10), 0);
  EXPECT_EQ(sim_.Order("meta mode"), "ok on");

  EXPECT_EQ(Bind<HandleStepFn>(kFirstLeaveStep)(handle_), 0);
  Bind<HandleStepFn>(kLeaveStep)(handle_);
  EXPECT_EQ(Bind<HandleStepFn>(kModeStep)(handle_), 0);
  Bind<HandleStepFn>(kLeaveStep)(handle_);
  Bind<ReleaseHandleFn>(kReleaseHandle)(&handle_);
  // Release takes the handle by address and overwrites it with a negative value.
  EXPECT_LT(handle_, 0);
  // This step takes no handle, so it can still run after the release.
  EXPECT_EQ(Bind<LastLeaveStepFn>(kLastLeaveStep)(), 0);
  EXPECT_EQ(sim_.Order("meta mode"), "ok off");
  // The log holds the ordinals in the order the target saw them: 1704 for the connect, then 170,
  // 1752 and 170 for wait, ready and wait. The mode step shows as 133 only between the two leave
  // steps (292); the one made before the connection left no entry, and neither did the refused
  // connect.
  EXPECT_EQ(sim_.Order("meta log"), "ok 1704 170 1752 170 198 292 133 292 131");
}

TEST_F(MetaTarget, CallsWithoutAConnectedHandleFail) {
  struct Case {
    int handle;
    int expected;
  };
  // A local handle is used so that handle_ stays free for the port check at the end. It is opened
  // but never connected, which must give another code than 77 and -1, which are not open handles.
  int h = -1;
  ASSERT_EQ(Bind<OpenHandleFn>(kOpenHandle)(&h, 1), 0);
  for (const Case& c : {Case{h, kNotConnected}, Case{77, kInvalidHandle}, Case{-1, kInvalidHandle}})
    EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(c.handle, 100, 10), c.expected) << c.handle;
  EXPECT_EQ(Bind<ReleaseHandleFn>(kReleaseHandle)(&h), 0);
  EXPECT_EQ(h, -1);
  // The first release set h to -1, so a second one meets an invalid handle.
  EXPECT_EQ(Bind<ReleaseHandleFn>(kReleaseHandle)(&h), kInvalidHandle);
  // A port number the device table does not have.
  ASSERT_EQ(Bind<OpenHandleFn>(kOpenHandle)(&handle_, 1), 0);
  // The prepare step is done first so that the refusal below comes from the port number and not
  // from kNotPrepared.
  ASSERT_EQ(Bind<HandleStepFn>(kModeStep)(handle_), 0);
  const auto req = ConnectRequest(42);
  int stop = 0;
  EXPECT_EQ(Bind<ConnectFn>(kConnect)(handle_, req.data(), kConnectRequestSize, &stop, nullptr), kPortUnavailable);
}

TEST_F(MetaTarget, SupportQueryKnowsTheThreeNames) {
  ASSERT_EQ(Enter(), 0);
  auto supported = Bind<IsSupportedFn>(kIsSupported);
  for (const char* name : {"META_ERf_GetRfCapability_r", "META_MMRf_GetRfCapability_r", "META_MMRf_EN_ContRx_V7_r"})
    EXPECT_EQ(supported(handle_, 10000, name), 0) << name;
  EXPECT_EQ(supported(handle_, 10000, "META_Other_r"), kNotSupported);
}

TEST_F(MetaTarget, CapabilityRecordsHoldTheRoutes) {
  ASSERT_EQ(Enter(), 0);
  const std::uint32_t lteRequest[2] = {56, 260}, mmrfRequest[2] = {4, 292}, caRequest[2] = {0, 108};
  std::vector<std::uint8_t> lte(kLteCapabilitySize), mmrf(kMultiRatCapabilitySize), ca(kNrCaConfigSize);
  EXPECT_EQ(Bind<CapabilityRecordFn>(kLteCapability)(handle_, 10000, lteRequest, 8, lte.data(), 328), 0);
  // The multi-RAT and NR entries are called with handle 0 and must still succeed, while the LTE
  // entry gets the open handle.
  EXPECT_EQ(Bind<CapabilityRecordFn>(kMultiRatCapability)(0, 10000, mmrfRequest, 8, mmrf.data(), 304), 0);
  EXPECT_EQ(Bind<CapabilityRecordFn>(kNrCaConfig)(0, 10000, caRequest, 8, ca.data(), 120), 0);
  // A record size other than the entry's is refused.
  EXPECT_EQ(Bind<CapabilityRecordFn>(kLteCapability)(handle_, 10000, lteRequest, 8, lte.data(), 304),
            kInvalidArgument);
  EXPECT_EQ(GetU32(mmrf.data() + 44) & 0x101u, 0x101u);
  EXPECT_EQ(GetU32(mmrf.data() + 220) & 1u, 1u);
  const std::uint32_t caWord = GetU32(ca.data() + 12);
  EXPECT_EQ(caWord & 1u, 1u);
  // Bits 2 to 9 form a count of their own beside the flag in bit 0. A word of 5, for example, has
  // bit 0 set and gives (5 >> 2) & 0xFF = 1.
  EXPECT_EQ((caWord >> 2) & 0xFFu, 1u);

  // Kind 0 goes through the open handle and kind 1 through handle 0, in all three calls of the
  // loop.
  for (std::uint32_t kind : {0u, 1u}) {
    std::uint32_t counts[12] = {};
    ASSERT_EQ(Bind<CapabilityCountsFn>(kCapabilityCounts)(kind ? 0 : handle_, 10000, &kind, counts, 0, 1), 0);
    ASSERT_GT(counts[3], 0u);
    // Equal counts let the loop below walk both route lists with one index.
    ASSERT_EQ(counts[3], counts[9]);
    // The list request is the kind followed by the twelve counts just received, 13 words in all.
    // The counts call therefore has to come first, and the buffers are sized from the same
    // numbers.
    std::uint32_t request[13] = {kind};
    std::memcpy(request + 1, counts, sizeof counts);
    std::vector<std::vector<std::uint8_t>> store(12);
    void* buffers[12] = {};
    // Sizes are bytes per entry times count: two routes need 48 bytes in slot 3 and 56 in slot 9.
    // Slots 6 and 7 have a fixed size, and slots 10 and 11 are passed as null.
    const std::size_t sizes[12] = {4 * counts[0], 12 * counts[1], 12 * counts[2], 24 * counts[3], 4 * counts[4],
                                   10 * counts[5], 610, 610, 6 * counts[8], 28 * counts[9], 0, 0};
    for (int i = 0; i < 10; ++i) {
      // An empty list still gets one byte, because data() of an empty vector may be null.
      store[i].assign(sizes[i] ? sizes[i] : 1, 0xEE);
      buffers[i] = store[i].data();
    }
    ASSERT_EQ(Bind<CapabilityListsFn>(kCapabilityLists)(kind ? 0 : handle_, 10000, request, buffers, 0, 1), 0);
    // The 24- and 28-byte routes agree: id, bandwidth count, first bandwidth.
    for (std::uint32_t r = 0; r < counts[3]; ++r) {
      const std::uint8_t* e24 = store[3].data() + 24 * r;
      const std::uint8_t* e28 = store[9].data() + 28 * r;
      EXPECT_EQ(GetU16(e24 + 2), GetU16(e28 + 2));
      EXPECT_GT(GetU16(e28 + 4), 0);
      EXPECT_GT(GetU32(e28 + 8), 0u);
    }
    for (int form : {kFixedCapabilityShort, kFixedCapabilityLong}) {
      std::vector<std::uint8_t> fixed(form == kFixedCapabilityLong ? kFixedCapabilityLongSize : kFixedCapabilityShortSize);
      ASSERT_EQ(Bind<FixedCapabilityFn>(form)(kind ? 0 : handle_, 10000, &kind, fixed.data()), 0);
      const std::uint32_t room = form == kFixedCapabilityLong ? 300 : 100;
      // The fixed record holds no more routes than it has room for. With 120 routes the short form
      // would report 100 and the long form 120.
      EXPECT_EQ(GetU16(fixed.data() + 448), std::min(counts[3], room));
      EXPECT_EQ(GetU16(fixed.data() + 456 + 2), GetU16(store[3].data() + 2));
    }
  }
}

TEST_F(MetaTarget, AptBlocksWrittenAreReadBack) {
  ASSERT_EQ(Enter(), 0);
  // c3 starts at 0, so the check below passes only if the call filled it in.
  std::uint32_t c1 = 9, c2 = 9, c3 = 0;
  ASSERT_EQ(Bind<AptBlockInfoCountsFn>(kAptBlockInfoCounts)(handle_, 10000, 0, &c1, &c2, &c3, 1), 0);
  ASSERT_GT(c3, 0u);
  const std::uint32_t infoRequest[4] = {0, c1, c2, c3};
  // The spare byte keeps the pointers of the first two lists valid when their counts are 0. The
  // route lists need none, since c3 was just checked to be above 0.
  std::vector<std::uint8_t> l1(4 * c1 + 1), l2(4 * c2 + 1), l20(20 * c3), l16(16 * c3);
  ASSERT_EQ(Bind<AptBlockInfoListsFn>(kAptBlockInfoLists20)(handle_, 10000, infoRequest, l1.data(), l2.data(), l20.data()), 0);
  ASSERT_EQ(Bind<AptBlockInfoListsFn>(kAptBlockInfoLists16)(handle_, 10000, infoRequest, l1.data(), l2.data(), l16.data()), 0);
  // The first route listed serves the whole test: its id and block count are compared across the
  // forms and then used for the write and the read.
  const std::uint16_t route = GetU16(l20.data());
  const std::uint16_t blocks = GetU16(l20.data() + 10);  // slot 0
  EXPECT_EQ(GetU16(l16.data()), route);
  EXPECT_EQ(GetU16(l16.data() + 8), blocks);
  ASSERT_GT(blocks, 0);
  for (int form : {kAptBlockInfoLong, kAptBlockInfoShort}) {
    std::vector<std::uint8_t> fixed(form == kAptBlockInfoLong ? kAptBlockInfoLongSize : kAptBlockInfoShortSize);
    ASSERT_EQ(Bind<AptBlockInfoFixedFn>(form)(handle_, 10000, 0, fixed.data()), 0);
    // The offsets fit three 16-bit counts followed by two lists of four-byte entries: 6 + 2 * 4 *
    // 100 = 806 for the short form and 6 + 2 * 4 * 300 = 2406 for the long one.
    const std::size_t list3 = form == kAptBlockInfoLong ? 2406 : 806;
    EXPECT_EQ(GetU16(fixed.data() + 4), std::min<std::uint32_t>(c3, form == kAptBlockInfoLong ? 300 : 100));
    EXPECT_EQ(GetU16(fixed.data() + list3), route);
    EXPECT_EQ(GetU16(fixed.data() + list3 + 2), blocks);  // alternating: route id, count 0, ...
  }

  // The bandwidth of slot 0 comes from the route list.
  std::uint32_t counts[12] = {}, kind = 0;
  ASSERT_EQ(Bind<CapabilityCountsFn>(kCapabilityCounts)(handle_, 10000, &kind, counts, 0, 1), 0);
  // Stays 0 if no route in the list has the chosen id, and the check after the block then stops
  // the test.
  std::uint32_t bandwidth = 0;
  {
    std::uint32_t request[13] = {0};
    std::memcpy(request + 1, counts, sizeof counts);
    // Every buffer the counts size is passed; the target checks their sizes.
    const std::size_t sizes[12] = {4 * counts[0], 12 * counts[1], 12 * counts[2], 24 * counts[3], 4 * counts[4],
                                   10 * counts[5], 610, 610, 6 * counts[8], 28 * counts[9], 0, 0};
    std::vector<std::vector<std::uint8_t>> store(12);
    void* buffers[12] = {};
    for (int i = 0; i < 10; ++i) {
      store[i].assign(sizes[i] ? sizes[i] : 1, 0);
      buffers[i] = store[i].data();
    }
    // The reference stays valid because store is not resized after this point; the call below
    // fills the bytes it refers to.
    const std::vector<std::uint8_t>& routes = store[9];
    ASSERT_EQ(Bind<CapabilityListsFn>(kCapabilityLists)(handle_, 10000, request, buffers, 0, 1), 0);
    for (std::uint32_t r = 0; r < counts[9]; ++r)
      if (GetU16(routes.data() + 28 * r + 2) == route) bandwidth = GetU32(routes.data() + 28 * r + 8);
  }
  ASSERT_GT(bandwidth, 0u);

  std::vector<std::uint8_t> send(kAptSendRequestSize, 0), sent(kAptSendResponseSize, 0);
  PutU32(send.data(), 0);
  send[4] = 1;
  PutU16(send.data() + 10, 1);
  PutU32(send.data() + 276, bandwidth);
  PutU16(send.data() + 280, blocks);
  PutU16(send.data() + 282, route);
  // The value depends on the position and on the block, so exchanged or shifted blocks show up in
  // the comparison. It wraps at 8 bits: block 1, byte 40 is 40 * 7 + 1 = 281, stored as 25.
  for (int b = 0; b < blocks; ++b)
    for (int i = 0; i < 452; ++i) send[117076 + 452 * b + i] = static_cast<std::uint8_t>(i * 7 + b);
  ASSERT_EQ(Bind<AptTransferFn>(kAptSend)(handle_, 30000, send.data(), sent.data()), 0);
  EXPECT_NE(sent[0], 0);

  // The receive request carries the same block count, route and bandwidth as the send request, but
  // at other offsets.
  std::vector<std::uint8_t> receive(kAptReceiveRequestSize, 0), got(kAptReceiveResponseSize, 0);
  receive[6] = 1;
  PutU16(receive.data() + 264, blocks);
  PutU16(receive.data() + 266, route);
  PutU32(receive.data() + 268, bandwidth);
  ASSERT_EQ(Bind<AptTransferFn>(kAptReceive)(handle_, 10000, receive.data(), got.data()), 0);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(GetU16(got.data() + 198), 1);
  EXPECT_EQ(GetU16(got.data() + 456 + 2), route);
  // The data starts at 117256 in the response and at 117076 in the send request, with 452 bytes
  // per block in both. Block 1 is thus compared from 117708 against 117528.
  for (int b = 0; b < blocks; ++b)
    EXPECT_EQ(0, std::memcmp(got.data() + 117256 + 452 * b, send.data() + 117076 + 452 * b, 452)) << b;

  // A route the target does not have: answered, with L1 status 0 and a text.
  PutU16(send.data() + 282, 999);
  // Only the route differs from the send that worked. The call itself still returns 0, so a caller
  // must look at the first response byte as well to know whether the write was done.
  ASSERT_EQ(Bind<AptTransferFn>(kAptSend)(handle_, 30000, send.data(), sent.data()), 0);
  EXPECT_EQ(sent[0], 0);
  EXPECT_STRNE(reinterpret_cast<const char*>(sent.data() + 129), "");
}

TEST_F(MetaTarget, TxAndRxTestCalls) {
  ASSERT_EQ(Enter(), 0);
  std::vector<std::uint8_t> push(kPushTxRequestSize, 0), rx(kContinuousRxRequestSize, 0);
  push[0] = 1;
  // Starts at a value other than the expected 1, so the check shows that the call wrote it.
  int out = 7;
  EXPECT_EQ(Bind<PushTxOnFn>(kPushTxOn)(handle_, 10000, push.data(), &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(Bind<PushTxOffFn>(kPushTxOff)(handle_, 10000), 0);
  EXPECT_EQ(Bind<ContinuousRxFn>(kContinuousRxOn)(handle_, 10000, rx.data()), 0);
  // The off call takes no request record; null is accepted.
  EXPECT_EQ(Bind<ContinuousRxFn>(kContinuousRxOff)(handle_, 10000, nullptr), 0);
}

TEST_F(MetaTarget, FaultsGiveTheirCodesAndTimeOutsAreReal) {
  ASSERT_EQ(Enter(), 0);
  // An ordinal the target does not know.
  EXPECT_EQ(sim_.Order("meta error 1752 31"), "ok");
  // The code ordered for ordinal 1752 comes back unchanged as the call's result, and since the
  // library has no text of its own for it, the general wording is used.
  EXPECT_EQ(Bind<TimedStepFn>(kReadyStep)(handle_, 5000, 1), 31);
  EXPECT_STREQ(Bind<ErrorTextFn>(kErrorText)(31), "META: error 31");
  EXPECT_EQ(sim_.Order("meta error 13205 11"), "ok");
  std::vector<std::uint8_t> receive(kAptReceiveRequestSize, 0), got(kAptReceiveResponseSize, 0xAB);
  EXPECT_EQ(Bind<AptTransferFn>(kAptReceive)(handle_, 10000, receive.data(), got.data()), kTransferRefused);
  EXPECT_EQ(got[0], 0xAB);  // nothing written on a failure

  EXPECT_EQ(sim_.Order("meta silent 170 on"), "ok");
  const auto start = Clock::now();
  EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(handle_, 300, 10), kTimeout);
  const auto took = Clock::now() - start;
  // The lower bound shows that the call waited its full 300 ms; the upper one leaves room for a
  // busy machine but not for a hang.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_EQ(sim_.Order("meta silent 170 off"), "ok");
  EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(handle_, 1000, 10), 0);  // the link recovers

  EXPECT_EQ(sim_.Order("drop meta"), "ok");
  EXPECT_EQ(Bind<TimedStepFn>(kWaitStep)(handle_, 1000, 10), kPortLost);
  // The target has left META mode because its port dropped, without any leave step being called.
  EXPECT_EQ(sim_.Order("meta mode"), "ok off");
}

TEST_F(MetaTarget, UnknownOrdinalIsRefusedByTheTarget) {
  // The library has no such entry; straight on the wire the target answers
  // it with "not supported".
  EXPECT_EQ(GetProcAddress(lib_, MAKEINTRESOURCEA(4242)), nullptr);
  const int fd = ::open(sim_.port("META").path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // Raw mode keeps the terminal layer from echoing or translating bytes, which would damage the
  // binary frames.
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  const Bytes frame = EncodeFrame(Frame{4242, 0, {}});
  ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  FrameReader reader;
  std::optional<Frame> answer;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  // An answer may arrive in pieces, so each read is added to the reader until it yields a whole
  // frame. Polling in 100 ms slices lets the loop notice the 3 second deadline even when nothing
  // arrives.
  while (!answer && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    std::uint8_t buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) reader.Append(buf, static_cast<std::size_t>(n));
    answer = reader.Next();
  }
  ::close(fd);
  // Checked only after the port is closed, since a failed ASSERT leaves the test at once.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->ordinal, 4242u);
  EXPECT_EQ(answer->status, kNotSupported);
}

}  // namespace
