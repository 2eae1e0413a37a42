#pragma once
// One acquisition: up to a day of sample pairs (primary, secondary) at one a second, each with
// the wall-clock time it was stored, and where the acquisition stands.
//
// States: Stopped (nothing is stored), Running (every AddSample is stored) and Full (Capacity
// samples stored: nothing more is, until the next Start). Start drops what was stored and begins
// again; Stop ends Running or Full. A recording loaded back is a Stopped acquisition holding it.
//
// Generation() grows at every Start and Load: whoever draws the samples rebuilds what it drew
// when it changes, and otherwise only appends the samples stored since it last looked.
#include "recording/RecordingFormat.h"

#include <cstdint>
#include <vector>

class Acquisition {
public:
    static constexpr int32_t Capacity = 86400; // 24 hours at one sample per second
    enum class State { Stopped, Running, Full };

    Acquisition(); // the buffers are allocated once, for the whole day
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    // Drops what was stored and stores from now on; startMs: when (wall clock, ms).
    void Start(int64_t startMs);
    // Stores nothing more until the next Start.
    void Stop() noexcept;
    // Stores one sample pair stamped timeMs while Running; the Capacity-th makes it Full.
    // Returns whether the pair was stored.
    bool AddSample(int32_t primary, int32_t secondary, int64_t timeMs);
    // Holds the first Capacity samples of a recording, Stopped; startMs: when it began.
    void Load(const std::vector<RecordingSample>& samples, int64_t startMs);

    State Status() const noexcept { return state_; }
    bool Acquiring() const noexcept { return state_ == State::Running; }
    int32_t SampleCount() const noexcept { return count_; }
    int32_t PrimarySample(int32_t index) const { return primary_.at(Index(index)); }
    int32_t SecondarySample(int32_t index) const { return secondary_.at(Index(index)); }
    // When the sample was stored, in milliseconds since the epoch (wall clock).
    int64_t SampleTimeMs(int32_t index) const { return times_.at(Index(index)); }
    // The buffers' storage, Capacity entries each (allocated once, with the acquisition).
    const int32_t* PrimaryStorage() const noexcept { return primary_.data(); }
    const int32_t* SecondaryStorage() const noexcept { return secondary_.data(); }
    const int64_t* TimeStorage() const noexcept { return times_.data(); }
    // One more at every Start and Load.
    uint64_t Generation() const noexcept { return generation_; }
    // When the acquisition started, or the loaded recording began; 0 before either.
    int64_t StartMs() const noexcept { return startMs_; }

private:
    static size_t Index(int32_t index) { return static_cast<size_t>(index); }

    std::vector<int32_t> primary_;
    std::vector<int32_t> secondary_;
    std::vector<int64_t> times_;
    State state_ = State::Stopped;
    int32_t count_ = 0;
    uint64_t generation_ = 0;
    int64_t startMs_ = 0;
};
