// Scene data that compression cannot shrink, for tests that need an archive as large as its stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// `count` floats of random bits, the same for the same seed.
inline std::vector<float> noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<float> values(count);
    for (float& v : values) {
        const uint32_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
    }
    return values;
}
