#pragma once
// Whether a picture shows a frame of the generated movies (tools/moviegen): which frame its bit
// blocks name, and how far it is from that frame as moviegen drew it. Lossy video codecs blur
// edges and shift flat colours a little, so the match allows that much and no more.
#include "tools/moviegen/movie_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace qztest {

struct MovieFrameDifference {
    double meanDifference = 0.0;   // per channel, over all pixels
    double farOffShare = 0.0;      // pixels with a channel off by more than 40, of all pixels
};

inline MovieFrameDifference CompareMovieFrame(const std::vector<std::uint32_t>& shown, int index, int width, int height) {
    const std::vector<std::uint32_t> made = qzmoviegen::MovieFramePixels(index, width, height);
    MovieFrameDifference d;
    std::uint64_t total = 0;
    std::size_t farOff = 0;
    for (std::size_t i = 0; i < made.size() && i < shown.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16}) {
            const int diff = std::abs(static_cast<int>((shown[i] >> shift) & 0xFF) - static_cast<int>((made[i] >> shift) & 0xFF));
            total += static_cast<std::uint64_t>(diff);
            worst = diff > worst ? diff : worst;
        }
        farOff += worst > 40;
    }
    d.meanDifference = static_cast<double>(total) / (3.0 * static_cast<double>(made.size()));
    d.farOffShare = static_cast<double>(farOff) / static_cast<double>(made.size());
    return d;
}

// The picture shows generated frame `index`: its blocks say so, and it is that frame within
// what the codec loses (a mean of 4 per channel, at most 2.5 % of pixels far off, at edges).
inline testing::AssertionResult ShowsMovieFrame(const std::vector<std::uint32_t>& shown, int width, int height, int index) {
    if (shown.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return testing::AssertionFailure() << "a picture of " << shown.size() << " pixels, not " << width << "x" << height;
    const int named = qzmoviegen::MovieFrameIndex(shown, width, height);
    const MovieFrameDifference d = CompareMovieFrame(shown, index, width, height);
    if (named != index || d.meanDifference > 4.0 || d.farOffShare > 0.025)
        return testing::AssertionFailure() << "frame " << index << " expected; the picture names frame " << named
                                           << ", mean difference " << d.meanDifference << ", far off "
                                           << d.farOffShare * 100.0 << " %";
    return testing::AssertionSuccess();
}

// The pitch of a tone in 16-bit interleaved samples, from the rising zero crossings of the first
// channel between the first and the last; 0 without two of them.
inline double MeasuredPitch(const std::int16_t* samples, std::size_t frames, int channels, int rate) {
    std::size_t first = 0, last = 0, rises = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        const int before = samples[(i - 1) * static_cast<std::size_t>(channels)];
        const int now = samples[i * static_cast<std::size_t>(channels)];
        if (before < 0 && now >= 0) {
            if (rises == 0) first = i;
            last = i;
            ++rises;
        }
    }
    if (rises < 2) return 0.0;
    return static_cast<double>(rises - 1) * rate / static_cast<double>(last - first);
}

} // namespace qztest
