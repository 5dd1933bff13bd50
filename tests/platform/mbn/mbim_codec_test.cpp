// The MBIM codec: exact byte layouts, transfers cut from a byte stream,
// fragmented messages put back together, and the errors a broken peer causes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_fragments.h"
#include "mbn/mbim_message.h"
#include "mbn/mbim_status.h"
#include "mbn/mbim_stream.h"
#include "mbn/mbim_uuid.h"

namespace {

using mbim::Bytes;
using mbim::Message;

// Builds expected bytes from 32-bit words, low byte first: 16 becomes 10 00 00 00. MBIM headers
// consist of such words, so the layouts below can be written as lists of numbers.
Bytes Le(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  mbim::ByteWriter w(out);
  for (auto v : words) w.U32(v);
  return out;
}

// Takes a by value, so the caller's buffer stays as it was.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The step of 7 is odd, so the values repeat only after 256 bytes: 3, 10, 17 and so on, with byte
// 36 at 255 and byte 37 at 6. A lost, doubled or swapped fragment therefore shows up in a
// comparison, which a constant fill would hide.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// Feeds the transfers through a stream reader in awkward pieces and
// assembles them; returns every whole message.
std::vector<Message> Receive(const std::vector<Bytes>& transfers, std::size_t piece) {
  // Joining the transfers removes their boundaries, so the reader has to find them again from the
  // length fields.
  Bytes stream;
  for (const auto& t : transfers) stream.insert(stream.end(), t.begin(), t.end());
  mbim::TransferReader reader;
  mbim::MessageAssembler assembler;
  std::vector<Message> out;
  // A piece must be at least 1, or the loop would not advance. The last piece is cut to what is
  // left.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    std::string error;
    // One feed may complete several transfers or none, so the reader is drained before the next
    // piece goes in.
    while (auto t = reader.Next(&error)) {
      auto o = assembler.Add(*t);
      EXPECT_NE(o.result, mbim::MessageAssembler::Result::kError) << o.why;
      // A fragment that does not yet complete its message gives neither an error nor a message and
      // is just passed over.
      if (o.result == mbim::MessageAssembler::Result::kMessage) out.push_back(o.message);
    }
    EXPECT_TRUE(error.empty()) << error;
  }
  return out;
}

// Dereferenced without a check while the program starts, so the text must stay a valid UUID.
const mbim::Uuid kService = *mbim::ParseUuid("{DA138C64-6515-4893-92B2-A1E1CA7C81CA}");

TEST(MbimCodec, WritesTheMessageLayoutsByteForByte) {
  // The second word is the length of the whole transfer in bytes: four words make 16 here, and the
  // three of a close make 12.
  EXPECT_EQ(mbim::Encode(Message::Open(7, 4096)).at(0), Le({0x1, 16, 7, 4096}));
  EXPECT_EQ(mbim::Encode(Message::Close(8)).at(0), Le({0x2, 12, 8}));
  EXPECT_EQ(mbim::Encode(Message::OpenDone(7, 0)).at(0), Le({0x80000001, 16, 7, 0}));
  EXPECT_EQ(mbim::Encode(Message::FunctionError(9, mbim::kErrorNotOpened)).at(0), Le({0x80000004, 16, 9, 5}));

  // The length 51 is 12 bytes of header, 8 of fragment header, 16 of UUID, 12 for command id,
  // command type and buffer length, and 3 of data. The data is not padded to a multiple of four.
  const Bytes command = mbim::Encode(Message::Command(5, kService, 1, mbim::kSet, {0x41, 0x54, 0x0D})).at(0);
  // The last two words are the fragment count and the zero-based fragment number, so a message in
  // one piece has 1 and 0.
  Bytes expected = Le({0x3, 51, 5, 1, 0});
  expected.insert(expected.end(), kService.bytes.begin(), kService.bytes.end());
  expected = Cat(expected, Le({1, 1, 3}));
  expected.insert(expected.end(), {0x41, 0x54, 0x0D});
  EXPECT_EQ(command, expected);
  // The UUID goes out in the order of its text.
  EXPECT_EQ(command[20], 0xDA);
  // The UUID fills bytes 20 to 35, so this is its last byte.
  EXPECT_EQ(command[35], 0xCA);

  const Bytes indicate = mbim::Encode(Message::Indicate(mbim::kBasicConnect, 9, {})).at(0);
  // Without data an indication is just its fixed part, yet it still carries a fragment header,
  // which puts the service UUID at byte 20 as in a command.
  EXPECT_EQ(indicate.size(), mbim::kIndicateFixedSize);
  EXPECT_EQ(mbim::ReadU32At(indicate.data()), 0x80000007u);
  EXPECT_EQ(indicate[20], 0xa2);
}

TEST(MbimCodec, EveryMessageTypeSurvivesAStreamCutIntoPieces) {
  // Each kind of message sets only some of the fields. The loop compares all of those listed for
  // each kind, so a decoder that writes into a field the message does not have fails as well.
  const std::vector<Message> sent = {
      Message::Open(1, 4096),
      Message::OpenDone(1, 0),
      Message::Command(2, kService, 1, mbim::kSet, Pattern(1024)),
      Message::CommandDone(2, kService, 1, 0x12, Pattern(30)),
      Message::Indicate(mbim::kBasicConnect, mbim::kCidRegisterState, Pattern(44)),
      Message::FunctionError(3, mbim::kErrorUnknown),
      Message::HostError(4, mbim::kErrorCancel),
      Message::Close(5),
      Message::CloseDone(5, 0),
  };
  std::vector<Bytes> transfers;
  for (const auto& m : sent)
    for (auto& t : mbim::Encode(m)) transfers.push_back(t);
  // Pieces of 1 split every header, pieces of 5 let the cuts wander through headers and data, and
  // 4096 holds the whole stream of 1330 bytes in a single feed.
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    const auto got = Receive(transfers, piece);
    // Must stop the test on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(got.size(), sent.size()) << "piece " << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].type, sent[i].type);
      EXPECT_EQ(got[i].transactionId, sent[i].transactionId);
      EXPECT_EQ(got[i].service, sent[i].service);
      EXPECT_EQ(got[i].cid, sent[i].cid);
      EXPECT_EQ(got[i].status, sent[i].status);
      EXPECT_EQ(got[i].errorStatus, sent[i].errorStatus);
      EXPECT_EQ(got[i].maxControlTransfer, sent[i].maxControlTransfer);
      EXPECT_EQ(got[i].commandType, sent[i].commandType);
      EXPECT_EQ(got[i].info, sent[i].info);
    }
  }
}

TEST(MbimCodec, LongMessagesAreFragmentedWithinTheTransferSize) {
  struct Case {
    std::size_t infoSize;
    std::uint32_t maxTransfer;
    // The expected count. With a limit of 64 the first fragment carries 64 - 48 = 16 bytes and
    // each further one 64 - 20 = 44: of 100 bytes 84 are left, which need 2 more, 3 in all. An
    // empty buffer still takes one fragment.
    std::size_t fragments;
  };
  // 4096 - 48 = 4048 bytes fit the first fragment, 4076 each further one.
  for (const Case c : {Case{4048, 4096, 1}, Case{4049, 4096, 2}, Case{5000, 4096, 2}, Case{10000, 4096, 3},
                       Case{100, 64, 1 + (100 - 16 + 43) / 44}, Case{0, 64, 1}}) {
    const Message m = Message::CommandDone(77, kService, 1, 0, Pattern(c.infoSize));
    const auto parts = mbim::Encode(m, c.maxTransfer);
    ASSERT_EQ(parts.size(), c.fragments) << c.infoSize << "/" << c.maxTransfer;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_LE(parts[i].size(), c.maxTransfer);
      // The length field covers this fragment alone, not the whole message.
      EXPECT_EQ(mbim::ReadU32At(parts[i].data() + 4), parts[i].size());
      // Each fragment names the full count at byte 12 and its own number, from 0, at byte 16.
      EXPECT_EQ(mbim::ReadU32At(parts[i].data() + 12), parts.size());
      EXPECT_EQ(mbim::ReadU32At(parts[i].data() + 16), i);
    }
    // 13 does not divide 64, so the cuts fall at changing places inside the fragments.
    const auto got = Receive(parts, 13);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].info, m.info);
  }
}

TEST(MbimCodec, InterleavedFragmentsOfTwoTransactionsAreKeptApart) {
  // 200 bytes need 6 fragments of 64 (16 + 4 x 44 + 8), while the 150 bytes below need 5 (16 + 3 x
  // 44 + 2). Fed in turn, the second message is whole one round earlier.
  const auto a = mbim::Encode(Message::CommandDone(1, kService, 1, 0, Pattern(200)), 64);
  const auto b = mbim::Encode(Message::CommandDone(2, kService, 1, 0, Bytes(150, 0xEE)), 64);
  mbim::MessageAssembler assembler;
  std::vector<Message> done;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    for (const auto* parts : {&a, &b})
      if (i < parts->size()) {
        // Both messages share service and command id, so only the transaction id can tell their
        // fragments apart.
        auto o = assembler.Add((*parts)[i]);
        ASSERT_NE(o.result, mbim::MessageAssembler::Result::kError) << o.why;
        if (o.result == mbim::MessageAssembler::Result::kMessage) done.push_back(o.message);
      }
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].transactionId, 2u);  // the shorter one completes first
  EXPECT_EQ(done[0].info, Bytes(150, 0xEE));
  EXPECT_EQ(done[1].info, Pattern(200));
}

TEST(MbimCodec, BrokenTransfersAreRejectedWithTheirProtocolError) {
  // 300 bytes at 64 a transfer give 8 fragments, enough to leave one out between two others.
  const auto parts = mbim::Encode(Message::CommandDone(4, kService, 1, 0, Pattern(300)), 64);
  ASSERT_GE(parts.size(), 3u);
  Bytes wrongLength = parts[0];
  // The field now says 65 while the transfer has 64 bytes.
  wrongLength[4] = static_cast<std::uint8_t>(wrongLength[4] + 1);
  Bytes cutOpenDone = mbim::Encode(Message::OpenDone(1, 0)).at(0);
  // Cuts the 4-byte status in half. The length field is set to 14 as well, so that it agrees with
  // the size and only the check of the fixed fields can refuse the transfer.
  cutOpenDone.resize(14);
  cutOpenDone[4] = 14;
  Bytes shortBuffer = mbim::Encode(Message::CommandDone(6, kService, 1, 0, Pattern(10))).at(0);
  // Byte 44 is the low byte of the buffer length, after 20 bytes of headers, 16 of UUID, the
  // command id and the status. The real length is 10.
  shortBuffer[44] = 11;  // claims one byte more than it carries

  struct Case {
    const char* what;
    std::vector<Bytes> transfers;
    std::uint32_t error;
  };
  const std::vector<Case> cases = {
      {"fragment 2 after 0", {parts[0], parts[2]}, mbim::kErrorFragmentOutOfSequence},
      {"fragment without its first", {parts[1]}, mbim::kErrorFragmentOutOfSequence},
      {"length field disagrees", {wrongLength}, mbim::kErrorLengthMismatch},
      {"fixed fields cut short", {cutOpenDone}, mbim::kErrorLengthMismatch},
      {"buffer shorter than announced", {shortBuffer}, mbim::kErrorLengthMismatch},
  };
  for (const auto& c : cases) {
    mbim::MessageAssembler assembler;
    mbim::MessageAssembler::Outcome last;
    // Only the outcome of the last transfer is judged; those before it just set up the state.
    for (const auto& t : c.transfers) last = assembler.Add(t);
    EXPECT_EQ(last.result, mbim::MessageAssembler::Result::kError) << c.what;
    EXPECT_EQ(last.error, c.error) << c.what;
    // An error must also drop what was collected so far, or the remains would hold a place and
    // could mix with later fragments.
    EXPECT_EQ(assembler.partialCount(), 0u) << c.what;
  }
}

TEST(MbimCodec, UnfinishedMessagesAreBounded) {
  mbim::MessageAssembler assembler;
  // Each transaction sends just the first of its 6 fragments, so none of the 40 can ever complete.
  for (std::uint32_t tid = 1; tid <= 40; ++tid)
    assembler.Add(mbim::Encode(Message::CommandDone(tid, kService, 1, 0, Pattern(200)), 64).at(0));
  // Shows the limit only while kMaxPartial is below 40; if it is raised past that, the loop needs
  // more transactions.
  EXPECT_EQ(assembler.partialCount(), mbim::MessageAssembler::kMaxPartial);
}

TEST(MbimCodec, AnImplausibleHeaderIsSkippedUpToTheNextMessage) {
  // Follows the junk directly, so the reader has to find the start of this message with no gap or
  // new read to help it.
  const Bytes good = mbim::Encode(Message::OpenDone(2, 0)).at(0);
  struct Case {
    const char* what;
    Bytes junk;
  };
  // Each entry breaks one rule and consists of header words only, 12 to 20 bytes. A reader that
  // believed the claimed length would wait for more data or swallow part of the good message.
  const std::vector<Case> cases = {
      {"length below a header", Le({0x80000003, 5, 1})},
      {"length above the transfer size", Le({0x80000003, 1u << 20, 1})},
      {"unknown type", Le({0x80000009, 16, 1, 0})},
      {"no fragments", Le({0x80000003, 48, 1, 0, 0})},
      {"fragment number past the count", Le({0x80000003, 48, 1, 2, 2})},
      {"more fragments than any message needs", Le({0x80000007, 44, 1, 100000, 0})},
  };
  for (const auto& c : cases) {
    mbim::TransferReader reader;
    const Bytes stream = Cat(c.junk, good);
    reader.Feed(stream.data(), stream.size());
    std::string error;
    EXPECT_EQ(reader.Next(&error), good) << c.what;
    // The wording is part of the check, and so is the count: 12 for the first case, which means
    // that not one byte of the good message was dropped.
    EXPECT_NE(error.find(std::to_string(c.junk.size()) + " bytes without a plausible message header dropped"),
              std::string::npos)
        << c.what << ": " << error;
    // Neither junk nor message may stay behind, as leftovers would shift the next transfer.
    EXPECT_EQ(reader.buffered(), 0u) << c.what;
  }
}

TEST(MbimCodec, ATransferCutShortSwallowsNoAnswerAfterIt) {
  // Three answers after one whose device stopped sending part way: each cut
  // length, the rest in the same read and in reads of their own.
  const Bytes cut = mbim::Encode(Message::CommandDone(1, kService, 1, 0, Pattern(40))).at(0);
  // The answers are 74, 75 and 76 bytes long and differ in transaction id, so a search for one
  // cannot match another.
  std::vector<Bytes> answers;
  for (std::uint32_t tid = 2; tid <= 4; ++tid)
    answers.push_back(mbim::Encode(Message::CommandDone(tid, kService, 1, 0, Pattern(24 + tid))).at(0));
  for (const bool oneRead : {true, false}) {
    // In one read the stream gives no hint where the cut transfer ended:
    // only its header is there to judge, so it needs all of it.
    for (std::size_t kept = oneRead ? mbim::kHeaderSize : 1; kept < cut.size(); ++kept) {
      mbim::TransferReader reader;
      std::vector<Bytes> reads{Bytes(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(kept))};
      std::vector<std::size_t> starts;  // of each answer in the stream
      std::size_t at = kept;
      for (const auto& a : answers) {
        starts.push_back(at);
        at += a.size();
        if (oneRead)
          reads.back().insert(reads.back().end(), a.begin(), a.end());
        else
          reads.push_back(a);
      }
      std::vector<Bytes> out;
      std::string error;
      for (const auto& r : reads) {
        reader.Feed(r.data(), r.size());
        while (auto t = reader.Next(&error)) out.push_back(*t);
      }
      // Answers in reads of their own all come through. In one read, the cut
      // transfer takes the bytes its length claims; every answer that starts
      // after them comes through.
      for (std::size_t i = 0; i < answers.size(); ++i) {
        // With 12 bytes kept the answers start at 12, 86 and 161. The cut transfer claims 88
        // bytes, so the first two may be lost, but the third must arrive.
        if (oneRead && starts[i] < cut.size()) continue;
        EXPECT_NE(std::find(out.begin(), out.end(), answers[i]), out.end())
            << (oneRead ? "one read" : "own reads") << ", cut after " << kept << ", answer " << i;
      }
      // Whatever was recovered, the loss itself must be reported for each cut length.
      EXPECT_FALSE(error.empty()) << kept;
    }
  }
}

TEST(MbimCodec, BasicConnectBuffersRoundTrip) {
  mbim::DeviceCaps caps;
  caps.cellularClass = 1;
  caps.dataClass = 0x3F;
  caps.controlCaps = 5;
  caps.deviceId = L"867530900000014";
  // The last character lies outside the 16-bit range and takes two UTF-16 units, so the test
  // covers surrogate pairs too.
  caps.firmwareInfo = L"KT590_V1.2 \u00e9\U0001F600";
  caps.hardwareInfo = L"KT590";
  const Bytes capsBytes = mbim::EncodeDeviceCaps(caps);
  // The device id takes 30 bytes, so the text after it needs padding to start on a multiple of
  // four.
  EXPECT_EQ(capsBytes.size() % 4, 0u);
  const auto c2 = mbim::DecodeDeviceCaps(capsBytes);
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->dataClass, 0x3Fu);
  EXPECT_EQ(c2->customDataClass, L"");
  EXPECT_EQ(c2->deviceId, caps.deviceId);
  EXPECT_EQ(c2->firmwareInfo, caps.firmwareInfo);
  EXPECT_EQ(c2->hardwareInfo, L"KT590");
  // The first text sits right after the 64 bytes of fixed fields (the empty
  // custom data class takes no room) and is named by its pair.
  EXPECT_EQ(mbim::ReadU32At(capsBytes.data() + 40), 64u);
  // 15 characters of 2 bytes each.
  EXPECT_EQ(mbim::ReadU32At(capsBytes.data() + 44), 30u);

  mbim::RegistrationState reg;
  reg.registerState = 4;
  reg.providerName = L"Operator";
  const auto r2 = mbim::DecodeRegistrationState(mbim::EncodeRegistrationState(reg));
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->registerState, 4u);
  EXPECT_EQ(r2->providerName, L"Operator");

  // The two values differ, so swapped fields would be noticed.
  const auto radio = mbim::DecodeRadioState(mbim::EncodeRadioState({0, 1}));
  ASSERT_TRUE(radio);
  EXPECT_EQ(radio->hardware, 0u);
  EXPECT_EQ(radio->software, 1u);

  mbim::DeviceServices ds;
  ds.maxDssSessions = 0;
  // The two services list 3 and 1 command ids. Entries of unequal size show that each one is found
  // by its own offset rather than by a fixed step.
  ds.services.push_back({mbim::kBasicConnect, 0, 0, {1, 2, 3}});
  ds.services.push_back({kService, 0, 0, {1}});
  const auto d2 = mbim::DecodeDeviceServices(mbim::EncodeDeviceServices(ds));
  ASSERT_TRUE(d2);
  ASSERT_EQ(d2->services.size(), 2u);
  EXPECT_EQ(d2->services[1].service, kService);
  EXPECT_EQ(d2->services[0].cids, (std::vector<std::uint32_t>{1, 2, 3}));

  mbim::SubscriberReadyStatus ready;
  ready.readyState = 2;
  ready.subscriberId = L"001010123456789";
  const auto s2 = mbim::DecodeSubscriberReadyStatus(mbim::EncodeSubscriberReadyStatus(ready));
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->readyState, 2u);
  EXPECT_EQ(s2->subscriberId, ready.subscriberId);
}

TEST(MbimCodec, BuffersThatPointOutsideThemselvesAreRefused) {
  // Without texts the buffer is just its 64 bytes of fixed fields, and the pair at 40 and 44 gives
  // offset and size of the device id.
  Bytes caps = mbim::EncodeDeviceCaps({});
  mbim::ByteWriter(caps).PatchU32(40, 60);
  mbim::ByteWriter(caps).PatchU32(44, 100);  // 100 bytes from offset 60 of 64
  EXPECT_FALSE(mbim::DecodeDeviceCaps(caps));
  // One byte short of the two words a radio state needs.
  EXPECT_FALSE(mbim::DecodeRadioState(Bytes(7, 0)));
  // A count of a million in a buffer of 8 bytes must be refused from the size at hand, before the
  // entries are read.
  EXPECT_FALSE(mbim::DecodeDeviceServices(Le({1000000, 0})));
}

TEST(MbimCodec, UuidsReadInEitherCaseWithOrWithoutBraces) {
  const auto a = mbim::ParseUuid("a289cc33-bcbb-8b4f-b6b0-133ec2aae6df");
  // Goes through the overload for wide strings, with braces and capitals.
  const auto b = mbim::ParseUuid(L"{A289CC33-BCBB-8B4F-B6B0-133EC2AAE6DF}");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, mbim::kBasicConnect);
  EXPECT_EQ(*b, mbim::kBasicConnect);
  EXPECT_EQ(mbim::FormatUuid(*a), "a289cc33-bcbb-8b4f-b6b0-133ec2aae6df");
  // Among these are one digit too few, a brace left open, a letter in place of a hyphen and a
  // digit that is not hexadecimal.
  for (const char* bad : {"", "a289cc33-bcbb-8b4f-b6b0-133ec2aae6d", "{a289cc33-bcbb-8b4f-b6b0-133ec2aae6df",
                          "a289cc33xbcbb-8b4f-b6b0-133ec2aae6df", "g289cc33-bcbb-8b4f-b6b0-133ec2aae6df"})
    EXPECT_FALSE(mbim::ParseUuid(bad)) << bad;
  // GUID holds its first three parts as integers, while Uuid keeps the bytes in text order: a2 89
  // cc 33 must become 0xa289cc33. On a little-endian machine a plain memory copy would reverse
  // them.
  const GUID g = mbim::GuidFromUuid(*a);
  EXPECT_EQ(g.Data1, 0xa289cc33u);
  EXPECT_EQ(g.Data2, 0xbcbb);
  EXPECT_EQ(mbim::UuidFromGuid(g), *a);
}

TEST(MbimCodec, StatusesMapOntoTheLayersHresults) {
  EXPECT_EQ(mbim::HResultFromStatus(0), 0);
  // The status is added to 0x80548200, so 0x12 gives 0x80548212.
  EXPECT_EQ(static_cast<std::uint32_t>(mbim::HResultFromStatus(0x12)), 0x80548212u);
  EXPECT_EQ(static_cast<std::uint32_t>(mbim::HResultFromStatus(2)), 0x80548202u);
  // A status of 0x100 no longer fits the low byte and would run into the next code block, so it
  // becomes the general E_FAIL.
  EXPECT_EQ(static_cast<std::uint32_t>(mbim::HResultFromStatus(0x100)), 0x80004005u);
}

}  // namespace
