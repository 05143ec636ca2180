#include "render/encoding/deflate_block_writer.h"

#include <algorithm>

namespace {

constexpr int Literals = 256;
constexpr int EndOfBlock = 256;
// Distances 1..32768, less one, fit in 15 bits.
constexpr unsigned DistanceMask = 32767;
constexpr int MaxBitLengthBits = 7;
constexpr int RepeatPrevious = 16;   // previous length 3..6 times
constexpr int RepeatZeros = 17;      // zero length 3..10 times
constexpr int RepeatManyZeros = 18;  // zero length 11..138 times

constexpr int ExtraBitLengthBits[DeflateBlockWriter::BitLengthCodes] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// Bit length code lengths go out in this order so that unused ones at the end can be left off.
constexpr uint8_t BitLengthOrder[DeflateBlockWriter::BitLengthCodes] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

uint16_t ReverseBits(unsigned code, int length) {
    unsigned result = 0;
    for (int i = 0; i < length; ++i, code >>= 1) result = (result << 1) | (code & 1);
    return uint16_t(result);
}

// Canonical codes from code lengths: shorter codes first, equal lengths in symbol order.
void AssignCodes(const uint16_t* len, uint16_t* code, int maxCode, const uint16_t* countPerLength) {
    uint16_t next[DeflateBlockWriter::MaxBits + 1] = {};
    unsigned value = 0;
    for (int bits = 1; bits <= DeflateBlockWriter::MaxBits; ++bits) {
        value = (value + countPerLength[bits - 1]) << 1;
        next[bits] = uint16_t(value);
    }
    for (int n = 0; n <= maxCode; ++n)
        if (len[n] != 0) code[n] = ReverseBits(next[len[n]]++, len[n]);
}

struct Tables {
    int baseLength[DeflateBlockWriter::LengthCodeCount];
    int baseDist[DeflateBlockWriter::DistCodes];
    uint16_t fixedLitLen[288], fixedLitCode[288];
    uint16_t fixedDistLen[DeflateBlockWriter::DistCodes],
        fixedDistCode[DeflateBlockWriter::DistCodes];

    Tables() {
        // Each code's first length - 3 and distance - 1, from which its extra bits count.
        for (int lc = 255; lc >= 0; --lc) baseLength[DeflateBlockWriter::LengthCodeOf[lc]] = lc;
        for (int d = 32767; d >= 0; --d)
            baseDist[DeflateBlockWriter::DistanceCode(unsigned(d))] = d;

        uint16_t count[DeflateBlockWriter::MaxBits + 1] = {};
        for (int n = 0; n < 288; ++n) {
            fixedLitLen[n] = n <= 143 ? 8 : n <= 255 ? 9 : n <= 279 ? 7 : 8;
            ++count[fixedLitLen[n]];
        }
        AssignCodes(fixedLitLen, fixedLitCode, 287, count);
        for (int n = 0; n < DeflateBlockWriter::DistCodes; ++n) {
            fixedDistLen[n] = 5;
            fixedDistCode[n] = ReverseBits(unsigned(n), 5);
        }
    }
};

const Tables& Table() {
    static const Tables tables;
    return tables;
}

}  // namespace

DeflateBlockWriter::DeflateBlockWriter(LargeBytes& storage, size_t expectedOutput)
    : m_out(storage) {
    m_symbols.reserve(BlockSymbols);
    resetBlock();
    makeRoom(expectedOutput);
}

void DeflateBlockWriter::resetBlock() {
    std::fill(m_lit.freq, m_lit.freq + LitCodes, 0u);
    std::fill(m_dist.freq, m_dist.freq + DistCodes, 0u);
    std::fill(m_bl.freq, m_bl.freq + BitLengthCodes, 0u);
    m_lit.freq[EndOfBlock] = 1;
    m_optLen = m_staticLen = 0;
    m_symbols.clear();
}

// Ties between equal weights go to the shallower subtree, which keeps the longest code short.
static bool Lighter(const DeflateBlockWriter::Tree& tree, const uint8_t* depth, int n, int m) {
    return tree.freq[n] < tree.freq[m] || (tree.freq[n] == tree.freq[m] && depth[n] <= depth[m]);
}

void DeflateBlockWriter::pushDown(const Tree& tree, int k) {
    const int v = m_heap[k];
    for (int j = k << 1; j <= m_heapLen; j <<= 1) {
        if (j < m_heapLen && Lighter(tree, m_depth, m_heap[j + 1], m_heap[j])) ++j;
        if (Lighter(tree, m_depth, v, m_heap[j])) break;
        m_heap[k] = m_heap[j];
        k = j;
    }
    m_heap[k] = v;
}

void DeflateBlockWriter::buildTree(Tree& tree, int elems, const uint16_t* staticLen,
                                   const int* extraBits, int extraBase, int maxLength) {
    m_heapLen = 0;
    m_heapMax = HeapSize;
    int maxCode = -1;
    for (int n = 0; n < elems; ++n) {
        if (tree.freq[n] != 0) {
            m_heap[++m_heapLen] = maxCode = n;
            m_depth[n] = 0;
        } else {
            tree.len[n] = 0;
        }
    }
    // The format wants at least two codes in every tree, so one or two dummies of weight one are
    // added; they cost no bits in the block, hence the corrections.
    while (m_heapLen < 2) {
        const int node = m_heap[++m_heapLen] = maxCode < 2 ? ++maxCode : 0;
        tree.freq[node] = 1;
        m_depth[node] = 0;
        --m_optLen;
        if (staticLen) m_staticLen -= staticLen[node];
    }
    tree.maxCode = maxCode;

    for (int n = m_heapLen / 2; n >= 1; --n) pushDown(tree, n);

    int node = elems;
    do {
        const int n = m_heap[1];
        m_heap[1] = m_heap[m_heapLen--];
        pushDown(tree, 1);
        const int m = m_heap[1];
        // The upper end of the heap array collects the nodes from lightest to heaviest.
        m_heap[--m_heapMax] = n;
        m_heap[--m_heapMax] = m;
        tree.freq[node] = tree.freq[n] + tree.freq[m];
        m_depth[node] = uint8_t(std::max(m_depth[n], m_depth[m]) + 1);
        tree.dad[n] = tree.dad[m] = uint16_t(node);
        m_heap[1] = node++;
        pushDown(tree, 1);
    } while (m_heapLen >= 2);
    m_heap[--m_heapMax] = m_heap[1];

    assignBitLengths(tree, staticLen, extraBits, extraBase, maxLength);
    AssignCodes(tree.len, tree.code, maxCode, m_blCount);
}

void DeflateBlockWriter::assignBitLengths(Tree& tree, const uint16_t* staticLen,
                                          const int* extraBits, int extraBase, int maxLength) {
    std::fill(m_blCount, m_blCount + MaxBits + 1, uint16_t(0));
    int overflow = 0;
    tree.len[m_heap[m_heapMax]] = 0;
    int h = m_heapMax + 1;
    for (; h < HeapSize; ++h) {
        const int n = m_heap[h];
        int bits = tree.len[tree.dad[n]] + 1;
        if (bits > maxLength) {
            bits = maxLength;
            ++overflow;
        }
        tree.len[n] = uint16_t(bits);
        if (n > tree.maxCode) continue;  // inner node
        ++m_blCount[bits];
        const int extra = n >= extraBase ? extraBits[n - extraBase] : 0;
        const uint64_t f = tree.freq[n];
        m_optLen += f * unsigned(bits + extra);
        if (staticLen) m_staticLen += f * unsigned(staticLen[n] + extra);
    }
    if (overflow == 0) return;

    // Too deep: move leaves up from the deepest level, one pair at a time, then hand out the
    // corrected lengths again in order of weight.
    do {
        int bits = maxLength - 1;
        while (m_blCount[bits] == 0) --bits;
        --m_blCount[bits];
        m_blCount[bits + 1] += 2;
        --m_blCount[maxLength];
        overflow -= 2;
    } while (overflow > 0);

    for (int bits = maxLength; bits != 0; --bits) {
        int n = m_blCount[bits];
        while (n != 0) {
            const int m = m_heap[--h];
            if (m > tree.maxCode) continue;
            if (tree.len[m] != unsigned(bits)) {
                m_optLen += (uint64_t(bits) - tree.len[m]) * tree.freq[m];
                tree.len[m] = uint16_t(bits);
            }
            --n;
        }
    }
}

// Runs of equal code lengths are what the bit length tree codes; the two passes below (count,
// then send) must cut the runs the same way.
namespace {

// Stands for the length after the last code, so that the last run always ends there. It is
// not stored in the tree: the codes past the last one keep their length 0, which the symbol
// pass reads (and shifts by) for codes a block does not use.
constexpr int PastLastCode = 0xffff;

// The length after code n of a tree whose last used code is maxCode.
int LengthAfter(const uint16_t* len, int n, int maxCode) {
    return n < maxCode ? len[n + 1] : PastLastCode;
}

// How long the run after one of length `current` may grow, and how long it must be to be sent
// as a repeat, given its first length `next`.
void NextRunLimits(int current, int next, int& maxCount, int& minCount) {
    if (next == 0)
        maxCount = 138, minCount = 3;
    else if (current == next)
        maxCount = 6, minCount = 3;
    else
        maxCount = 7, minCount = 4;
}

}  // namespace

void DeflateBlockWriter::countRepeats(Tree& tree, int maxCode) {
    int previous = -1, next = tree.len[0], count = 0;
    int maxCount = next == 0 ? 138 : 7, minCount = next == 0 ? 3 : 4;
    for (int n = 0; n <= maxCode; ++n) {
        const int current = next;
        next = LengthAfter(tree.len, n, maxCode);
        if (++count < maxCount && current == next) continue;
        if (count < minCount)
            m_bl.freq[current] += unsigned(count);
        else if (current != 0) {
            if (current != previous) ++m_bl.freq[current];
            ++m_bl.freq[RepeatPrevious];
        } else if (count <= 10)
            ++m_bl.freq[RepeatZeros];
        else
            ++m_bl.freq[RepeatManyZeros];
        count = 0;
        previous = current;
        NextRunLimits(current, next, maxCount, minCount);
    }
}

void DeflateBlockWriter::sendRepeats(Tree& tree, int maxCode) {
    auto send = [this](int symbol) { putBits(m_bl.code[symbol], m_bl.len[symbol]); };
    int previous = -1, next = tree.len[0], count = 0;
    int maxCount = next == 0 ? 138 : 7, minCount = next == 0 ? 3 : 4;
    for (int n = 0; n <= maxCode; ++n) {
        const int current = next;
        next = LengthAfter(tree.len, n, maxCode);
        if (++count < maxCount && current == next) continue;
        if (count < minCount) {
            for (; count > 0; --count) send(current);
        } else if (current != 0) {
            if (current != previous) {
                send(current);
                --count;
            }
            send(RepeatPrevious);
            putBits(unsigned(count - 3), 2);
        } else if (count <= 10) {
            send(RepeatZeros);
            putBits(unsigned(count - 3), 3);
        } else {
            send(RepeatManyZeros);
            putBits(unsigned(count - 11), 7);
        }
        count = 0;
        previous = current;
        NextRunLimits(current, next, maxCount, minCount);
    }
}

int DeflateBlockWriter::buildBitLengthTree() {
    countRepeats(m_lit, m_lit.maxCode);
    countRepeats(m_dist, m_dist.maxCode);
    buildTree(m_bl, BitLengthCodes, nullptr, ExtraBitLengthBits, 0, MaxBitLengthBits);
    // At least four bit length code lengths are always sent.
    int last = BitLengthCodes - 1;
    for (; last >= 3; --last)
        if (m_bl.len[BitLengthOrder[last]] != 0) break;
    m_optLen += 3 * (uint64_t(last) + 1) + 5 + 5 + 4;
    return last;
}

void DeflateBlockWriter::sendTrees(int litCodes, int distCodes, int blCodes) {
    putBits(unsigned(litCodes - 257), 5);
    putBits(unsigned(distCodes - 1), 5);
    putBits(unsigned(blCodes - 4), 4);
    for (int rank = 0; rank < blCodes; ++rank) putBits(m_bl.len[BitLengthOrder[rank]], 3);
    sendRepeats(m_lit, litCodes - 1);
    sendRepeats(m_dist, distCodes - 1);
}

void DeflateBlockWriter::sendSymbols(const uint16_t* litCode, const uint16_t* litLen,
                                     const uint16_t* distCode, const uint16_t* distLen) {
    const Tables& t = Table();
    // Each match length's code with its extra bits after it, for this block's codes.
    uint32_t lengthBits[256];
    uint8_t lengthCount[256];
    for (unsigned lc = 0; lc < 256; ++lc) {
        const int lcode = LengthCodeOf[lc];
        const int symbol = lcode + Literals + 1;
        lengthBits[lc] = litCode[symbol] | (lc - unsigned(t.baseLength[lcode])) << litLen[symbol];
        lengthCount[lc] = uint8_t(litLen[symbol] + ExtraLengthBits[lcode]);
    }
    // The bit buffer lives in locals here (see PutBits).
    uint64_t buffer = m_bitBuffer;
    int count = m_bitCount;
    uint8_t* out = m_out.data() + m_used;
    for (const uint32_t symbol : m_symbols) {
        const unsigned distance = symbol >> 8;
        const unsigned lc = symbol & 0xff;
        // Each symbol's bits are worked out both as a literal and as a match, and the right
        // ones kept: literals and matches come mixed as the picture has them, and a branch on
        // which it is was mispredicted at about every other symbol. For a literal, the match
        // side reads codes that exist but are not used.
        const unsigned d = (distance - 1) & DistanceMask;
        const unsigned dcode = unsigned(DistanceCode(d));
        // At most 20 bits for the length and 28 for the distance, so one flush for both.
        const uint64_t matchBits =
            lengthBits[lc] |
            (distCode[dcode] | uint64_t(d - unsigned(t.baseDist[dcode])) << distLen[dcode])
                << lengthCount[lc];
        const int matchCount = lengthCount[lc] + distLen[dcode] + ExtraDistBits[dcode];
        const uint64_t literal = 0 - uint64_t(distance == 0);
        PutBits(buffer, count, out, (litCode[lc] & literal) | (matchBits & ~literal),
                int((litLen[lc] & literal) | (unsigned(matchCount) & ~literal)));
    }
    m_bitBuffer = buffer;
    m_bitCount = count;
    m_used = size_t(out - m_out.data());
    putBits(litCode[EndOfBlock], litLen[EndOfBlock]);
}

void DeflateBlockWriter::sendStored(const uint8_t* data, size_t length, bool last) {
    putBits(last ? 1 : 0, 3);
    alignToByte();
    const uint16_t len16 = uint16_t(length);
    const uint16_t inverted = uint16_t(~len16);
    uint8_t* out = m_out.data() + m_used;
    out[0] = uint8_t(len16);
    out[1] = uint8_t(len16 >> 8);
    out[2] = uint8_t(inverted);
    out[3] = uint8_t(inverted >> 8);
    std::copy(data, data + length, out + 4);
    m_used += 4 + length;
}

void DeflateBlockWriter::writeBlock(const uint8_t* stored, size_t storedLength, bool last) {
    const Tables& t = Table();
    // Worst case: every symbol at 48 bits, the trees, or the stored bytes with their header.
    makeRoom(m_symbols.size() * 6 + storedLength + 1024);

    buildTree(m_lit, LitCodes, t.fixedLitLen, ExtraLengthBits, Literals + 1, MaxBits);
    buildTree(m_dist, DistCodes, t.fixedDistLen, ExtraDistBits, 0, MaxBits);
    const int lastBlIndex = buildBitLengthTree();

    uint64_t optBytes = (m_optLen + 3 + 7) >> 3;
    const uint64_t staticBytes = (m_staticLen + 3 + 7) >> 3;
    if (staticBytes <= optBytes) optBytes = staticBytes;

    if (stored && storedLength + 4 <= optBytes) {
        sendStored(stored, storedLength, last);
    } else if (staticBytes == optBytes) {
        putBits((1 << 1) + (last ? 1 : 0), 3);
        sendSymbols(t.fixedLitCode, t.fixedLitLen, t.fixedDistCode, t.fixedDistLen);
    } else {
        putBits((2 << 1) + (last ? 1 : 0), 3);
        sendTrees(m_lit.maxCode + 1, m_dist.maxCode + 1, lastBlIndex + 1);
        sendSymbols(m_lit.code, m_lit.len, m_dist.code, m_dist.len);
    }
    resetBlock();
    if (last) alignToByte();
}

void DeflateBlockWriter::alignToByte() {
    if (m_bitCount > 0) m_out[m_used++] = uint8_t(m_bitBuffer);
    m_bitBuffer = 0;
    m_bitCount = 0;
}

void DeflateBlockWriter::makeRoom(size_t bytes) {
    if (m_out.size() < m_used + bytes) m_out.resize(std::max(m_out.size() * 2, m_used + bytes));
}

void DeflateBlockWriter::putBytes(std::initializer_list<uint8_t> bytes) {
    makeRoom(bytes.size() + sizeof m_bitBuffer);
    for (const uint8_t b : bytes) m_out[m_used++] = b;
}

size_t DeflateBlockWriter::finish() {
    alignToByte();
    return m_used;
}
