// The acquisition's buffers and states without a window: Stopped, Running and Full, what each
// stores, and a recording loaded back.
#include "recording/Acquisition.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = Acquisition::State;

// A fresh acquisition is Stopped and refuses samples; Start sets the start time, clears the
// buffers and raises Generation by one.
TEST(Acquisition, StoresOnlyWhileRunningAndStartsAgainAtEachStart) {
    Acquisition a;
    EXPECT_EQ(a.Status(), State::Stopped);
    EXPECT_FALSE(a.AddSample(5, 6, 1000)); // the reply dispatch's call outside an acquisition
    EXPECT_EQ(a.SampleCount(), 0);
    const uint64_t before = a.Generation();

    a.Start(1000);
    EXPECT_TRUE(a.Acquiring());
    EXPECT_EQ(a.StartMs(), 1000);
    EXPECT_EQ(a.Generation(), before + 1);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(a.AddSample(10 + i, -i, 2000 + i));
    ASSERT_EQ(a.SampleCount(), 3);
    EXPECT_EQ(a.PrimarySample(2), 12);
    EXPECT_EQ(a.SecondarySample(2), -2);
    EXPECT_EQ(a.SampleTimeMs(1), 2001);
    EXPECT_EQ(a.TimeStorage()[2], 2002);

    // Stop refuses new samples but keeps the stored ones until the next Start.
    a.Stop();
    EXPECT_EQ(a.Status(), State::Stopped);
    EXPECT_FALSE(a.AddSample(99, 99, 3000));
    EXPECT_EQ(a.SampleCount(), 3); // kept while stopped

    a.Start(5000);
    EXPECT_EQ(a.SampleCount(), 0);
    EXPECT_EQ(a.Generation(), before + 2);
    // An index at Capacity or beyond throws std::out_of_range.
    EXPECT_THROW(a.PrimarySample(Acquisition::Capacity), std::out_of_range);
}

// Capacity - 1 samples keep it Running; the next sample is still stored and turns it Full, after
// which AddSample returns false.
TEST(Acquisition, AFullDayOfSamplesIsFullAndStoresNoMore) {
    Acquisition a;
    a.Start(0);
    for (int32_t i = 0; i < Acquisition::Capacity - 1; ++i)
        ASSERT_TRUE(a.AddSample(i, 2 * i, i * 1000LL));
    EXPECT_EQ(a.Status(), State::Running);
    EXPECT_TRUE(a.AddSample(888, 1, 1));
    EXPECT_EQ(a.Status(), State::Full);
    EXPECT_FALSE(a.Acquiring());
    EXPECT_FALSE(a.AddSample(999, 1, 2));
    // 86400, the number of seconds in a day.
    EXPECT_EQ(a.SampleCount(), 86400);
    EXPECT_EQ(a.PrimarySample(86399), 888);
    EXPECT_EQ(a.SecondarySample(86398), 2 * 86398);

    a.Stop(); // "Stop ADQ" after Full
    EXPECT_EQ(a.Status(), State::Stopped);
    EXPECT_EQ(a.SampleCount(), 86400);
    a.Start(0);
    EXPECT_EQ(a.Status(), State::Running);
    EXPECT_EQ(a.SampleCount(), 0);
}

TEST(Acquisition, ALoadedRecordingIsStoppedAndKeepsAtMostADay) {
    struct Case {
        size_t samples;
        int32_t kept;
    };
    // The cases are empty, short, exactly a day, and five more than a day; anything past 86400
    // samples is dropped.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{86400, 86400}, Case{86405, 86400}}) {
        SCOPED_TRACE(c.samples);
        std::vector<RecordingSample> samples(c.samples);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = {int64_t(1000 * i), int32_t(i), -int32_t(i)};
        Acquisition a;
        a.Start(1);
        ASSERT_TRUE(a.AddSample(1, 2, 3));
        const uint64_t before = a.Generation();
        // Load replaces the sample taken while Running, stops the acquisition, raises Generation
        // and takes the given start time.
        a.Load(samples, 777);
        EXPECT_EQ(a.Status(), State::Stopped);
        EXPECT_EQ(a.Generation(), before + 1);
        EXPECT_EQ(a.StartMs(), 777);
        ASSERT_EQ(a.SampleCount(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(a.PrimarySample(c.kept - 1), c.kept - 1);
            EXPECT_EQ(a.SecondarySample(c.kept - 1), -(c.kept - 1));
            EXPECT_EQ(a.SampleTimeMs(c.kept - 1), 1000LL * (c.kept - 1));
        }
        // A loaded recording is Stopped, so it cannot be extended.
        EXPECT_FALSE(a.AddSample(1, 2, 3));
    }
}

} // namespace
