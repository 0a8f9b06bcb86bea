// The lab's random numbers: splitmix64. Each call moves the state on by a fixed odd constant and
// scrambles it into 64 random bits, so that a seed gives the same numbers on every machine.
#pragma once

#include <cstdint>

inline uint64_t next_draw(uint64_t *state) {
    *state += 0x9e3779b97f4a7c15;
    uint64_t z = *state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}
