// The frame assembler and the reply dispatch, fed whole, in pieces and byte by byte.
#include "link/Comthread.h"
#include "support/FakePort.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order into one stream; an empty list gives an empty stream.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Flips bits in the byte before the last, which is the checksum byte, so only the checksum fails:
// for kAck20, 0x27 becomes 0x7D.
Bytes WithBadChecksum(Bytes f) {
    f[f.size() - 2] ^= 0x5A;
    return f;
}

// What a stream leaves behind, compared field by field by the defaulted operator==; the field
// order matches the brace lists in Cases.
struct Outcome {
    int good = 0;
    int bad = 0;
    int replyOk = 0;
    // Among the cases, only the one that ends inside a started frame leaves this at 1.
    int rxState = 0;
    int status2 = 0; // StatusWords[2]
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print an Outcome when EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{good " << o.good << ", bad " << o.bad << ", ok " << o.replyOk << ", state "
              << o.rxState << ", status2 " << o.status2 << "}";
}

struct StreamCase {
    const char* name;
    // The reply length set before feeding; 0 means no request has been made, and nothing is
    // collected.
    int expectedLength;
    Bytes stream;
    Outcome outcome;
};

// A 6-byte acknowledgement of command 0x20: 06 XOR 01 XOR 20 is 27, the checksum byte.
const Bytes kAck20 = {0x02, 0x06, 0x01, 0x20, 0x27, 0x03};
// A 38-byte status reply whose word 2 is 253; words 0 and 7 put the bytes 02 and 03 inside the
// payload, where they must neither start nor end a frame.
const Bytes kStatus = MakeReply(0x50, 38, {{2, 253}, {0, 0x0302}, {7, 0x0203}});
// The same status word without the 02 and 03 payload bytes.
const Bytes kPlainStatus = MakeReply(0x50, 38, {{2, 253}});

std::vector<StreamCase> Cases() {
    return {
        {"ack", 6, kAck20, {1, 0, 1, 0, 0}},
        {"status reply with 02 and 03 in the payload", 38, kStatus, {1, 0, 1, 0, 253}},
        {"leading noise is dropped", 38, Concat({{0x00, 0xFF, 0x55}, kStatus}), {1, 0, 1, 0, 253}},
        {"a good frame then the start of the next",
         38,
         Concat({kStatus, Bytes(kStatus.begin(), kStatus.begin() + 5)}),
         {1, 0, 1, 1, 253}},
        {"bad checksum", 38, WithBadChecksum(kStatus), {0, 1, 0, 0, 0}},
        {"bad checksum then a good frame",
         38,
         Concat({WithBadChecksum(kStatus), kStatus}),
         {1, 1, 1, 0, 253}},
        {"a good frame then a bad one clears ReplyOk",
         6,
         Concat({kAck20, WithBadChecksum(kAck20)}),
         {1, 1, 0, 0, 0}},
        // Cut after 6 bytes: the XOR of 26 01 50 is 77, byte 4 is 00: a checksum error. The
        // rest holds no 0x02 and is dropped.
        {"a long frame while a short one is expected", 6, kPlainStatus, {0, 1, 0, 0, 0}},
        // The same cut, but a 0x02 inside the rest starts a new frame: 02 00 00 00 00 00 is a
        // good 6-byte frame (XOR of bytes 1..3 is 0, equal to byte 4).
        {"a long frame cut short resynchronises on a 0x02 inside it", 6, kStatus, {1, 1, 1, 0, 0}},
        {"nothing is collected before the first request",
         0,
         Concat({kStatus, kAck20}),
         {0, 0, 0, 0, 0}},
        // A probe's answer read after the link came up, its last byte a 0x02 from a late
        // sender: not even that start byte is kept for the first reply to run into.
        {"a start byte before the first request is not kept",
         0,
         Concat({kStatus, {0x02}}),
         {0, 0, 0, 0, 0}},
    };
}

// Runs one case on a fresh receiver and feeds the stream in pieces that end at each cut. Cuts must
// rise and stay within the stream. Whatever follows the last cut is fed at the end, so an empty
// cut list means one whole call.
Outcome Feed(const StreamCase& c, const std::vector<size_t>& cuts) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    rx.ExpectedLength = static_cast<int16_t>(c.expectedLength);
    size_t at = 0;
    for (size_t cut : cuts) {
        rx.FeedBytes(c.stream.data() + at, static_cast<int>(cut - at));
        at = cut;
    }
    rx.FeedBytes(c.stream.data() + at, static_cast<int>(c.stream.size() - at));
    // The five values, read back in Outcome order.
    return {rx.LinkCounters.RepliesGood, rx.LinkCounters.ChecksumErrors, rx.ReplyOk, rx.RxState,
            tables.StatusWords[2]};
}

class AssemblerStreams : public testing::TestWithParam<StreamCase> {};

// Every case must give the same outcome however the stream is split, since a frame may arrive
// across any number of reads.
TEST_P(AssemblerStreams, SameFramesWholeSplitAndByteByByte) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(Feed(c, {}), c.outcome) << "whole";
    // size-1 cuts at positions 1..size-1 give pieces of one byte each; this needs a non-empty
    // stream, which every case has.
    std::vector<size_t> bytewise(c.stream.size() - 1);
    std::iota(bytewise.begin(), bytewise.end(), 1);
    EXPECT_EQ(Feed(c, bytewise), c.outcome) << "byte by byte";
    // A fixed seed gives the same random splits on every run.
    std::mt19937 rng(42);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<size_t> cuts;
        // Each inner position is cut with a chance of about one in seven, so a trial may also have
        // no cut at all.
        for (size_t i = 1; i < c.stream.size(); ++i)
            if (rng() % 7 == 0)
                cuts.push_back(i);
        EXPECT_EQ(Feed(c, cuts), c.outcome) << "random pieces, trial " << trial;
    }
}

// Test names may hold only letters, digits and underscores, so every other character of a case
// name becomes '_'; the names must stay distinct after that.
INSTANTIATE_TEST_SUITE_P(Receiver, AssemblerStreams, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// The frame arrives as 10, 10 and 18 bytes; the status word and the flag stay unchanged until its
// last byte has been fed.
TEST(Receiver, StatusReplyInThreePiecesIsDispatchedOnceAfterTheLast) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    rx.ExpectedLength = 38;
    rx.FeedBytes(kStatus.data(), 10);
    rx.FeedBytes(kStatus.data() + 10, 10);
    EXPECT_EQ(tables.StatusWords[2], 0);
    EXPECT_EQ(rx.ReplyOk, 0);
    rx.FeedBytes(kStatus.data() + 20, 18);
    EXPECT_EQ(tables.StatusWords[2], 253);
    EXPECT_EQ(rx.LinkCounters.RepliesGood, 1);
}

// The length is read while collecting and is not fixed when a frame starts: three bytes arrive
// while 38 is expected, then a length of 6 completes the ack after three more.
TEST(Receiver, ExpectedLengthChangeTakesEffectForAFrameBeingCollected) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    rx.ExpectedLength = 38;
    rx.FeedBytes(kAck20.data(), 3);
    rx.ExpectedLength = 6;
    rx.FeedBytes(kAck20.data() + 3, 3);
    EXPECT_EQ(rx.LinkCounters.RepliesGood, 1);
}

// 3000 announced bytes are read as 1024, 1024 and 952; the 2962 leading zero bytes hold no start
// byte, so only the status reply at the end is decoded.
TEST(Receiver, ReadsAnnouncedBytesInPortionsOf1024) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    rx.ExpectedLength = 38;
    tables.LinkActive = 1;
    port.incoming.assign(3000, 0x00);
    std::copy(kStatus.begin(), kStatus.end(), port.incoming.end() - 38);
    ReceiveWaitingBytes(tables, &rx, 3000);
    EXPECT_EQ(port.readSizes, (std::vector<int>{1024, 1024, 952}));
    EXPECT_EQ(tables.StatusWords[2], 253);
    EXPECT_EQ(tables.RxSeen, 1);
}

// Only 100 of the 3000 announced bytes are queued: the first read of 1024 returns them, and the
// second returns none.
TEST(Receiver, AReadThatReturnsNothingEndsTheBatch) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    tables.LinkActive = 1;
    port.incoming.assign(100, 0x00); // announced 3000, only 100 there
    ReceiveWaitingBytes(tables, &rx, 3000);
    // The short first portion is fed; the second read gets nothing and ends the batch.
    EXPECT_EQ(port.readSizes, (std::vector<int>{1024, 1024}));
    // With the port closed, a request for 50 bytes shows one read of 50 and no more.
    port.open = false;
    port.readSizes.clear();
    ReceiveWaitingBytes(tables, &rx, 50);
    EXPECT_EQ(port.readSizes, (std::vector<int>{50}));
}

// While LinkActive is 0, no read is made but RxSeen is still set; the queued bytes are read once
// the link is up.
TEST(Receiver, WithTheLinkDownBytesStayQueuedUntilItIsUp) {
    SensorTables tables;
    FakePort port;
    TComThread rx(tables, port, nullptr, false);
    rx.ExpectedLength = 38;
    port.incoming.assign(kStatus.begin(), kStatus.end());
    ReceiveWaitingBytes(tables, &rx, 38);
    EXPECT_TRUE(port.readSizes.empty());
    EXPECT_EQ(tables.RxSeen, 1);
    tables.LinkActive = 1;
    ReceiveWaitingBytes(tables, &rx, 38);
    EXPECT_EQ(tables.StatusWords[2], 253);
}

TEST(Receiver, ACountOfZeroDoesNothing) {
    SensorTables tables;
    ReceiveWaitingBytes(tables, nullptr, 0);
    EXPECT_EQ(tables.RxSeen, 0);
    ReceiveWaitingBytes(tables, nullptr, 5); // no poller yet: the search only needs RxSeen
    EXPECT_EQ(tables.RxSeen, 1);
}

// Hooks with the serial-number window shown by default; they record the last sample handed on and
// how many samples came.
struct SerialWindowHooks : ReplyHooks {
    bool visible = true;
    std::array<int32_t, 4> samples{};
    int added = 0;
    bool SerialNumberWindowVisible() const override { return visible; }
    void SampleReceived(std::array<int32_t, 4> words) override {
        samples = words;
        ++added;
    }
};

// The info words are stored, but InfoReceived stays 0 while the window is visible; a 0x70 frame
// then reaches SampleReceived once.
TEST(Receiver, InfoReplyWhileTheSerialWindowIsShownLeavesInfoReceived) {
    SensorTables tables;
    FakePort port;
    SerialWindowHooks hooks;
    TComThread rx(tables, port, &hooks, false);
    rx.ExpectedLength = 38;
    const auto info = MakeReply(0x15, 38, {{3, 777}});
    rx.FeedBytes(info.data(), 38);
    EXPECT_EQ(tables.InfoWords[3], 777);
    EXPECT_EQ(tables.InfoReceived, 0);
    const auto sample = MakeReply(0x70, 38, {{0, 11}, {1, 22}});
    rx.FeedBytes(sample.data(), 38);
    EXPECT_EQ(hooks.samples[1], 22);
    EXPECT_EQ(hooks.added, 1);
}

} // namespace
