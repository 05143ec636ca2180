#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 message digest (RFC 1321) in its incremental form.
class Md5 {
public:
    Md5();
    void Add(const void* data, size_t length);
    // Writes the 16 digest bytes in the standard order; the object must not be used after.
    void Finish(uint8_t digest[16]);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount = 0;
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
};

// The MD5 digest of `length` bytes at `data`.
void ComputeMd5(const void* data, unsigned length, uint8_t digest[16]);

// The MD5 digest of all bytes of the text as 32 lower-case hexadecimal digits.
std::string Md5HexDigest(const std::string& text);
