// The keystroke record that strokelog writes and strokeback reads: 12 bytes on every platform.
//
//   offset 0  4 bytes  seconds of the time of day, signed 32-bit, little-endian
//   offset 4  4 bytes  microseconds, signed 32-bit, little-endian (0 to 999999)
//   offset 8  1 byte   the key as read from the keyboard
//   offset 9  3 bytes  padding, written as zero, ignored by readers
//
// A record stream is records one after another, with no header. The bytes are put together
// and taken apart one by one, so the file is the same whatever the host's byte order and
// whatever the width of its time values.
#pragma once

#include <cstdint>

enum { STROKE_RECORD_SIZE = 12 };

struct stroke_record {
    int32_t sec;
    int32_t usec;
    unsigned char key;
    unsigned char pad[3];
};

inline void put_le32(unsigned char *p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline int32_t get_le32(const unsigned char *p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v); // values above 2^31 - 1 wrap to negative ones
}

inline void stroke_encode(const stroke_record *r, unsigned char out[STROKE_RECORD_SIZE]) {
    put_le32(out, r->sec);
    put_le32(out + 4, r->usec);
    out[8] = r->key;
    out[9] = out[10] = out[11] = 0;
}

inline void stroke_decode(const unsigned char in[STROKE_RECORD_SIZE], stroke_record *r) {
    r->sec = get_le32(in);
    r->usec = get_le32(in + 4);
    r->key = in[8];
    r->pad[0] = in[9];
    r->pad[1] = in[10];
    r->pad[2] = in[11];
}
