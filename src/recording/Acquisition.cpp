/*
 * Keeps sample pairs and their times in three buffers of Capacity entries each, filled in parallel
 * at index count_. Start resets the count and runs, AddSample appends while Running, and Load
 * replaces the contents at once. Both Start and Load bump the generation.
 */
#include "recording/Acquisition.h"

#include <algorithm>

Acquisition::Acquisition() : primary_(Capacity), secondary_(Capacity), times_(Capacity) {}

void Acquisition::Start(int64_t startMs) {
    startMs_ = startMs;
    count_ = 0;
    ++generation_; // whatever was drawn starts again
    state_ = State::Running;
}

void Acquisition::Stop() noexcept {
    state_ = State::Stopped;
}

bool Acquisition::AddSample(int32_t primary, int32_t secondary, int64_t timeMs) {
    // Full refuses too, which keeps count_ below Capacity so i stays inside the buffers.
    if (state_ != State::Running)
        return false;
    const auto i = static_cast<size_t>(count_);
    primary_[i] = primary;
    secondary_[i] = secondary;
    times_[i] = timeMs;
    if (++count_ == Capacity)
        state_ = State::Full;
    return true;
}

void Acquisition::Load(const std::vector<RecordingSample>& samples, int64_t startMs) {
    // Only the first Capacity samples are kept, so 90000 samples load as 86400.
    const auto count = static_cast<int32_t>(std::min<size_t>(samples.size(), size_t{Capacity}));
    for (int32_t i = 0; i < count; ++i) {
        const RecordingSample& sample = samples[static_cast<size_t>(i)];
        primary_[static_cast<size_t>(i)] = sample.Primary;
        secondary_[static_cast<size_t>(i)] = sample.Secondary;
        times_[static_cast<size_t>(i)] = sample.TimeMs;
    }
    count_ = count;
    ++generation_; // redrawn from the start
    startMs_ = startMs;
    state_ = State::Stopped;
}
