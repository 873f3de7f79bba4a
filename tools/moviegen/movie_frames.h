#pragma once
// The pictures of the generated movies, shared by moviegen and the tests that check what a
// player shows: frame n of a movie is MovieFramePixels(n, ...), integer arithmetic only, so the
// same on every run. Big flat areas survive lossy video codecs; the frame's number is written
// in eight blocks along the bottom (white for a set bit, lowest bit left), so a picture tells
// which frame it is.

#include <cstdint>
#include <vector>

namespace qzmoviegen {

constexpr int kMovieFrameBits = 8;

inline std::uint32_t MovieArgb(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// The block of bit i: its left, top and side in pixels.
inline void MovieBitBlock(int i, int width, int height, int& left, int& top, int& side) {
    side = width / (2 * kMovieFrameBits);
    left = side / 2 + i * 2 * side;
    top = height - side - side / 2;
}

// Frame index's picture as opaque A8R8G8B8 words, rows packed.
inline std::vector<std::uint32_t> MovieFramePixels(int index, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The background drifts with the frame; a sand card sits in the middle and a dark bar
    // sweeps from left to right once every 64 frames.
    const std::uint32_t background = MovieArgb(40 + (index * 3) % 120, 90 + (index * 2) % 80, 150 - (index * 2) % 100);
    const std::uint32_t card = MovieArgb(232, 208, 150);
    const std::uint32_t bar = MovieArgb(60, 30, 20);
    const int cardLeft = width / 5, cardRight = width - width / 5;
    const int cardTop = height / 5, cardBottom = height / 2;
    const int barWidth = width / 16 > 0 ? width / 16 : 1;
    const int barLeft = (index % 64) * (width - barWidth) / 63;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            std::uint32_t colour = background;
            if (x >= cardLeft && x < cardRight && y >= cardTop && y < cardBottom) colour = card;
            if (x >= barLeft && x < barLeft + barWidth && y >= height / 2 + height / 16 && y < height - height / 4) colour = bar;
            row[x] = colour;
        }
    }
    for (int i = 0; i < kMovieFrameBits; ++i) {
        int left = 0, top = 0, side = 0;
        MovieBitBlock(i, width, height, left, top, side);
        const std::uint32_t colour = (index >> i) & 1 ? MovieArgb(235, 235, 235) : MovieArgb(16, 16, 16);
        for (int y = top; y < top + side && y < height; ++y)
            for (int x = left; x < left + side && x < width; ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = colour;
    }
    return pixels;
}

// The frame number a picture of the movie's size shows, read from its blocks' middles.
inline int MovieFrameIndex(const std::vector<std::uint32_t>& pixels, int width, int height) {
    int index = 0;
    for (int i = 0; i < kMovieFrameBits; ++i) {
        int left = 0, top = 0, side = 0;
        MovieBitBlock(i, width, height, left, top, side);
        const std::uint32_t p =
            pixels[static_cast<std::size_t>(top + side / 2) * static_cast<std::size_t>(width) + static_cast<std::size_t>(left + side / 2)];
        const int grey = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        if (grey > 128) index |= 1 << i;
    }
    return index;
}

} // namespace qzmoviegen
