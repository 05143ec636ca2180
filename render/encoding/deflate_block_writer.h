#pragma once

// The Huffman side of our PNG deflate: collects literals and matches for one block, then writes
// the block stored, with the fixed codes or with its own codes, whichever is shortest. Every
// choice (tree shape, tie-breaks, length limits, block type) follows the reference compressor
// so that the bytes come out identical to it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "render/encoding/large_buffer.h"

class DeflateBlockWriter {
public:
    static constexpr int LitCodes = 286, DistCodes = 30, BitLengthCodes = 19;
    static constexpr int HeapSize = 2 * LitCodes + 1;
    static constexpr int MaxBits = 15;

    // One Huffman tree under construction; leaves first, inner nodes after them.
    struct Tree {
        uint32_t freq[HeapSize];
        uint16_t code[HeapSize];
        uint16_t len[HeapSize];
        uint16_t dad[HeapSize];
        int maxCode = 0;
    };

    // Symbols a block holds before it must be written.
    static constexpr int BlockSymbols = 16383;

    // Writes into `storage` from its start, growing it as needed (it never shrinks, so storage
    // kept for the next stream has its pages neither cleared nor faulted in again);
    // `expectedOutput`: room to make at once, so that the output is rarely copied.
    DeflateBlockWriter(LargeBytes& storage, size_t expectedOutput);

    void tallyLiteral(uint8_t byte) {
        m_symbols.push_back(byte);
        ++m_lit.freq[byte];
    }
    // `distance` 1..32768, `length` 3..258.
    void tallyMatch(unsigned distance, unsigned length) {
        const unsigned lc = length - 3;
        m_symbols.push_back(lc | distance << 8);
        ++m_lit.freq[LengthCodeOf[lc] + 257];
        ++m_dist.freq[DistanceCode(distance - 1)];
    }
    bool isFull() const { return m_symbols.size() == BlockSymbols; }

    static constexpr int LengthCodeCount = 29;
    // Extra bits after each length code and each distance code.
    static constexpr int ExtraLengthBits[LengthCodeCount] = {
        0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr int ExtraDistBits[DistCodes] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    // Length - 3 to its length code. 258 has code 28 of its own; code 27 with all its extra
    // bits set would reach it too, but the short code wins.
    static constexpr std::array<uint8_t, 256> LengthCodeOf = [] {
        std::array<uint8_t, 256> codes{};
        int length = 0;
        for (int code = 0; code < LengthCodeCount - 1; ++code)
            for (int n = 0; n < 1 << ExtraLengthBits[code]; ++n)
                codes[size_t(length++)] = uint8_t(code);
        codes[255] = LengthCodeCount - 1;
        return codes;
    }();
    // Distance - 1 to its distance code: directly below 256, beyond by its 128s (from entry
    // 256 on).
    static constexpr std::array<uint8_t, 512> DistanceCodeOf = [] {
        std::array<uint8_t, 512> codes{};
        int distance = 0;
        for (int code = 0; code < DistCodes; ++code) {
            if (code == 16) distance = 256 + (distance >> 7);
            for (int n = 0; n < 1 << (code < 16 ? ExtraDistBits[code] : ExtraDistBits[code] - 7);
                 ++n)
                codes[size_t(distance++)] = uint8_t(code);
        }
        return codes;
    }();
    // Without a branch, which the compiler would keep otherwise: near and far distances come
    // mixed as the picture has them, and the branch was mispredicted often.
    static int DistanceCode(unsigned distanceMinusOne) {
        const unsigned near = 0u - unsigned(distanceMinusOne < 256);
        return DistanceCodeOf[(distanceMinusOne & near) |
                              ((256 + (distanceMinusOne >> 7)) & ~near)];
    }

    // Writes the tallied symbols as one block; `stored` (the block's input bytes) is null when
    // those bytes are no longer in the window, which rules out a stored block.
    void writeBlock(const uint8_t* stored, size_t storedLength, bool last);

    // Whole bytes outside the blocks (the stream header and trailer).
    void putBytes(std::initializer_list<uint8_t> bytes);
    // Finishes the last byte; returns the length of the stream at the start of the storage.
    size_t finish();

private:
    void resetBlock();
    void buildTree(Tree& tree, int elems, const uint16_t* staticLen, const int* extraBits,
                   int extraBase, int maxLength);
    void pushDown(const Tree& tree, int k);
    void assignBitLengths(Tree& tree, const uint16_t* staticLen, const int* extraBits,
                          int extraBase, int maxLength);
    void countRepeats(Tree& tree, int maxCode);
    void sendRepeats(Tree& tree, int maxCode);
    int buildBitLengthTree();
    void sendTrees(int litCodes, int distCodes, int blCodes);
    void sendSymbols(const uint16_t* litCode, const uint16_t* litLen, const uint16_t* distCode,
                     const uint16_t* distLen);
    void sendStored(const uint8_t* data, size_t length, bool last);

    // The bit stream is written least significant bit first. Bits gather in a 64-bit buffer
    // and its whole bytes leave it in one unaligned store at `out`, so up to 56 bits may be
    // added at once (room for eight more bytes was made by makeRoom beforehand). On plain
    // references, so that a hot loop can run it on locals: on the members, the stores into the
    // output may alias them, which would be written back and read again after every call.
    static void PutBits(uint64_t& buffer, int& count, uint8_t*& out, uint64_t value, int bits) {
        static_assert(std::endian::native == std::endian::little);
        buffer |= value << count;
        count += bits;
        std::memcpy(out, &buffer, sizeof buffer);
        const int bytes = count >> 3;
        out += bytes;
        buffer >>= 8 * bytes;
        count &= 7;
    }
    void putBits(uint32_t value, int bits) {
        uint8_t* out = m_out.data() + m_used;
        PutBits(m_bitBuffer, m_bitCount, out, value, bits);
        m_used = size_t(out - m_out.data());
    }
    void alignToByte();
    void makeRoom(size_t bytes);

    // Per symbol: bits 0..7 the literal or length - 3, bits 8..23 the distance (0 = literal).
    std::vector<uint32_t> m_symbols;
    Tree m_lit, m_dist, m_bl;
    int m_heap[HeapSize];
    int m_heapLen = 0, m_heapMax = 0;
    uint8_t m_depth[HeapSize];
    uint16_t m_blCount[MaxBits + 1];
    uint64_t m_optLen = 0, m_staticLen = 0;

    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    // The first m_used bytes are written; the rest is room made ahead.
    LargeBytes& m_out;
    size_t m_used = 0;
};
