#include "render/encoding/png_deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "render/encoding/adler32.h"
#include "render/encoding/deflate_block_writer.h"

namespace png_deflate_detail {
namespace {

constexpr unsigned WindowSize = 32768;
constexpr unsigned WindowMask = WindowSize - 1;
constexpr unsigned MinMatch = 3;
constexpr unsigned MaxMatch = 258;
constexpr unsigned NoMatch = MinMatch - 1;
// Lookahead kept in the window while input remains: a longest match plus the next string.
constexpr size_t MinLookahead = MaxMatch + MinMatch + 1;
constexpr unsigned MaxDistance = WindowSize - MinLookahead;
// The window holds two halves; the upper one moves down when the position nears its end.
constexpr size_t SlideAt = WindowSize + MaxDistance;

// Level 6 tuning.
constexpr unsigned GoodLength = 8;
constexpr unsigned MaxLazy = 16;
constexpr unsigned NiceLength = 128;
constexpr unsigned MaxChain = 128;
// The filtered strategy drops matches shorter than this.
constexpr unsigned ShortestKept = 6;

constexpr unsigned HashMask = (1u << 15) - 1;
constexpr unsigned LongHashBits = 18;
constexpr size_t ForgetEvery = size_t{1} << 30;
constexpr size_t PrefetchAhead = 8;
constexpr uint64_t SixBytes = 0xFFFFFFFFFFFFull;

struct Match {
    unsigned length = NoMatch;
    size_t start = 0;
};

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes equal at `a` and the earlier `b`, up to `maxLength`; reads nothing past a + maxLength.
// The first differing byte of a little-endian word is its lowest set bit's byte.
static_assert(std::endian::native == std::endian::little);
unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned maxLength) {
    unsigned n = 0;
    for (; n + 8 <= maxLength; n += 8) {
        const uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff != 0) return n + unsigned(std::countr_zero(diff)) / 8;
    }
    while (n < maxLength && a[n] == b[n]) ++n;
    return n;
}

// The three-byte chains keep positions as offsets into zlib's 64 KiB window (0 meaning none),
// which starts `m_base` bytes into the input; sliding the window moves them down by 32 KiB as
// zlib does, so that which earlier strings are still reachable is decided exactly as there.
class MatchFinder {
public:
    // Each three-byte hash chain's newest string and how many strings it has taken in, kept
    // together as they are read together.
    struct Bucket {
        uint16_t head = 0, count = 0;
    };
    // Per window position: the previous string with the same six-byte hash, and the string's
    // place in its three-byte chain.
    struct Slot {
        uint32_t longPrev = 0;
        uint16_t order = 0;
        // The slot of the string before `longPrev` in its chain, when this string came in. The
        // walk starts loading it a step early; a stale one only wastes that load.
        uint16_t hintSlot = 0;
    };
    // The finder's tables; a thread keeps them from one stream to the next, as clearing them
    // costs far less than having fresh memory faulted in.
    struct Tables {
        std::vector<Bucket> buckets;
        std::vector<Slot> slots;
        // Six-byte hash heads hold input positions (their low 32 bits) and never slide: the
        // table is too large to rewrite every 32 KiB, and a lookup measures the distance anyway.
        std::vector<uint32_t> longHead;
        // zlib's chain links, only for findPlain.
        std::vector<uint16_t> prev;
    };

    // `plainToo`: keep zlib's chains as well, for findPlain. Every slot is written before it
    // is read, so only the heads are cleared.
    MatchFinder(const uint8_t* data, size_t size, bool plainToo, Tables& tables)
        : m_data(data),
          m_size(size),
          m_buckets(Cleared(tables.buckets, HashMask + 1)),
          m_slots(Sized(tables.slots, WindowSize)),
          m_longHead(Cleared(tables.longHead, size_t{1} << LongHashBits)),
          m_prev(plainToo ? Sized(tables.prev, WindowSize) : nullptr) {}

    size_t base() const { return m_base; }

    // Enters the three bytes at `pos` into their hash chain (and the six bytes there into
    // theirs); returns the chain's previous head.
    uint16_t insert(size_t pos) {
        prefetchAhead(pos);
        const uint8_t* p = m_data + pos;
        const unsigned h = shortHash(p);
        const uint16_t w = uint16_t(pos - m_base);
        const unsigned slot = w & WindowMask;
        Bucket& bucket = m_buckets[h];
        const uint16_t head = bucket.head;
        if (m_prev != nullptr) m_prev[slot] = head;
        Slot& here = m_slots[slot];
        here.order = bucket.count++;
        bucket.head = w;
        if (pos + 6 <= m_size) {
            uint32_t& longHead = m_longHead[longHash(p, pos)];
            here.longPrev = longHead;
            here.hintSlot = uint16_t(m_slots[longHead & WindowMask].longPrev & WindowMask);
            longHead = uint32_t(pos);
        }
        return head;
    }

    void slide() {
        m_base += WindowSize;
        // v >= WindowSize ? v - WindowSize : 0, without a branch, so that the loops vectorise.
        static_assert(WindowSize == 0x8000);
        auto down = [](uint16_t& v) { v = uint16_t(v & 0x7fff & (0 - (v >> 15))); };
        for (size_t i = 0; i <= HashMask; ++i) down(m_buckets[i].head);
        if (m_prev != nullptr)
            for (size_t i = 0; i < WindowSize; ++i) down(m_prev[i]);
        if ((m_base & (ForgetEvery - 1)) == 0) forgetLongHeads();
    }

    // zlib's walk: the most recent strings of the three-byte hash chain, at most `chain` of them
    // and none further back than the window allows; the first longest wins, and one reaching
    // `nice` ends the walk.
    Match findPlain(size_t pos, unsigned prevLength, uint16_t hashHead) const {
        const Limits lim = limits(pos, prevLength);
        Match best{prevLength, 0};
        unsigned chain = lim.chain;
        unsigned cur = hashHead;
        do {
            const unsigned len = CommonLength(m_data + pos, m_data + m_base + cur, lim.maxLength);
            if (len > best.length) {
                best = {len, m_base + cur};
                if (len >= lim.nice) break;
            }
            cur = m_prev[cur & WindowMask];
        } while (cur > lim.floor && --chain != 0);
        return kept(best, prevLength);
    }

    // The same answer from the strings that share six bytes with `pos`: only they can give a
    // match the filtered strategy keeps. Whether zlib's walk would reach one is told by how many
    // strings entered the three-byte chain after it.
    Match findFast(size_t pos, unsigned prevLength, uint16_t hashHead) const {
        if (m_size - pos < ShortestKept) return {};
        const Limits lim = limits(pos, prevLength);
        const size_t w = pos - m_base;
        const uint32_t headDistance = uint32_t(w - hashHead);
        const Slot& here = m_slots[pos & WindowMask];
        const uint8_t* const a = m_data + pos;
        Match best{prevLength, 0};
        if (best.length >= lim.maxLength) return {};
        // Only a string equal to `a` up to and including byte best.length can be longer; the
        // last eight of those bytes are compared first, as most strings differ there.
        unsigned tailAt = 0;
        uint64_t tailMask = 0;
        auto aimPast = [&](unsigned length) {
            tailAt = length >= 7 ? length - 7 : 0;
            tailMask = length >= 7 ? ~uint64_t{0} : (uint64_t{1} << (8 * (length + 1))) - 1;
        };
        aimPast(best.length);
        // The last few strings of the input are compared byte by byte, as words would overrun it.
        const bool nearEnd = m_size - pos < 8;
        const uint64_t aFirst = nearEnd ? 0 : Load64(a);
        auto sharesSixBytes = [&](const uint8_t* b) {
            return nearEnd ? CommonLength(a, b, ShortestKept) == ShortestKept
                           : ((Load64(b) ^ aFirst) & SixBytes) == 0;
        };
        auto cannotBeLonger = [&](const uint8_t* b) {
            return !nearEnd && ((Load64(a + tailAt) ^ Load64(b + tailAt)) & tailMask) != 0;
        };
        // Each step reads the slot of the string two ahead from the table early: the walk then
        // waits for a table read once per two strings instead of once per string.
        __builtin_prefetch(&m_slots[here.hintSlot]);
        for (uint32_t cur = here.longPrev;; cur = m_slots[cur & WindowMask].longPrev) {
            __builtin_prefetch(&m_slots[m_slots[cur & WindowMask].hintSlot]);
            const uint32_t distance = uint32_t(pos) - cur;
            // At or before the window's first byte is none; at the longest distance only the
            // chain's head still counts.
            if (distance >= w || (distance >= MaxDistance && distance != headDistance)) break;
            const uint8_t* const b = a - distance;
            // Differing in the first six bytes: another string with the same long hash.
            if (!sharesSixBytes(b)) continue;
            const unsigned rank = uint16_t(here.order - 1 - m_slots[cur & WindowMask].order);
            if (rank >= lim.chain) break;
            if (cannotBeLonger(b)) continue;
            const unsigned len = CommonLength(a, b, lim.maxLength);
            if (len > best.length) {
                best = {len, pos - distance};
                if (len >= lim.nice) break;
                aimPast(len);
            }
        }
        return kept(best, prevLength);
    }

private:
    struct Limits {
        unsigned chain, nice, maxLength, floor;
    };

    Limits limits(size_t pos, unsigned prevLength) const {
        const size_t lookahead = m_size - pos;
        const unsigned w = unsigned(pos - m_base);
        return {prevLength >= GoodLength ? MaxChain / 4 : MaxChain,
                unsigned(std::min<size_t>(NiceLength, lookahead)),
                unsigned(std::min<size_t>(MaxMatch, lookahead)),
                w > MaxDistance ? w - MaxDistance : 0};
    }

    static Match kept(const Match& best, unsigned prevLength) {
        if (best.length <= prevLength || best.length < ShortestKept) return {};
        return best;
    }

    // Heads left untouched for a long time would look recent once positions pass 2^32; they
    // are set to the window's first byte (none) long before that.
    void forgetLongHeads() {
        const uint32_t first = uint32_t(m_base);
        for (size_t i = 0; i < size_t{1} << LongHashBits; ++i)
            if (uint32_t(m_longHead[i] - first) >= 2 * WindowSize) m_longHead[i] = first;
    }

    // zlib's rolling hash ends up as this function of the three bytes, collisions and all.
    static unsigned shortHash(const uint8_t* p) {
        return ((unsigned(p[0]) << 10) ^ (unsigned(p[1]) << 5) ^ p[2]) & HashMask;
    }

    // Every position is entered into a random place of two tables too large to stay cached;
    // asking for the places of a position a little ahead hides most of the wait.
    void prefetchAhead(size_t pos) const {
        const size_t ahead = pos + PrefetchAhead;
        if (ahead + 8 > m_size) return;
        const uint8_t* p = m_data + ahead;
        __builtin_prefetch(&m_buckets[shortHash(p)], 1);
        __builtin_prefetch(&m_longHead[longHash(p, ahead)], 1);
    }

    unsigned longHash(const uint8_t* p, size_t pos) const {
        uint64_t key;
        if (pos + 8 <= m_size) {
            key = Load64(p) & 0xFFFFFFFFFFFFull;
        } else {
            key = 0;
            std::memcpy(&key, p, 6);
        }
        return unsigned((key * 0x9E3779B97F4A7C15ull) >> (64 - LongHashBits));
    }

    template <typename T>
    static T* Cleared(std::vector<T>& table, size_t size) {
        table.assign(size, T{});
        return table.data();
    }
    template <typename T>
    static T* Sized(std::vector<T>& table, size_t size) {
        table.resize(size);
        return table.data();
    }

    // Plain pointers, which the compiler keeps in registers; a thread-local table's vector would
    // be looked up again after every store.
    const uint8_t* m_data;
    size_t m_size;
    size_t m_base = 0;
    Bucket* m_buckets;
    Slot* m_slots;
    uint32_t* m_longHead;
    uint16_t* m_prev;
};

}  // namespace

size_t Deflate(const uint8_t* data, size_t size, MatchSearch search, LargeBytes& stream) {
    static const uint8_t nothing = 0;
    if (size == 0) data = &nothing;

    // Photographs shrink to about two thirds; noise grows by a few bytes a block.
    DeflateBlockWriter out(stream, size - size / 4 + 1024);
    out.putBytes({0x78, 0x9c});
    thread_local MatchFinder::Tables tables;
    MatchFinder finder(data, size, search != MatchSearch::Fast, tables);

    auto find = [&](size_t pos, unsigned prevLength, uint16_t hashHead) {
        if (search == MatchSearch::Fast) return finder.findFast(pos, prevLength, hashHead);
        const Match plain = finder.findPlain(pos, prevLength, hashHead);
        if (search == MatchSearch::Checked) {
            const Match fast = finder.findFast(pos, prevLength, hashHead);
            if (fast.length != plain.length ||
                (plain.length != NoMatch && fast.start != plain.start))
                throw std::logic_error("fast match search differs at " + std::to_string(pos));
        }
        return plain;
    };

    // The lazy parse: a match found at one position is only taken if the next position does
    // not offer a longer one.
    size_t pos = 0, filled = 0, blockStart = 0;
    unsigned matchLength = NoMatch;
    size_t matchStart = 0;
    bool matchAvailable = false;
    auto writeBlock = [&](bool last) {
        const uint8_t* stored = blockStart >= finder.base() ? data + blockStart : nullptr;
        out.writeBlock(stored, pos - blockStart, last);
        blockStart = pos;
    };
    for (;;) {
        if (filled - pos < MinLookahead) {
            if (pos - finder.base() >= SlideAt) finder.slide();
            filled = std::min(size, finder.base() + 2 * WindowSize);
            if (filled == pos) break;
        }
        uint16_t hashHead = 0;
        if (filled - pos >= MinMatch) hashHead = finder.insert(pos);

        const unsigned prevLength = matchLength;
        const size_t prevMatch = matchStart;
        matchLength = NoMatch;
        if (hashHead != 0 && prevLength < MaxLazy &&
            pos - finder.base() - hashHead <= MaxDistance) {
            const Match m = find(pos, prevLength, hashHead);
            if (m.length != NoMatch) {
                matchLength = m.length;
                matchStart = m.start;
            }
        }

        if (prevLength >= MinMatch && matchLength <= prevLength) {
            out.tallyMatch(unsigned(pos - 1 - prevMatch), prevLength);
            const size_t end = pos - 1 + prevLength;
            for (size_t p = pos + 1; p < end; ++p)
                if (p + MinMatch <= filled) finder.insert(p);
            pos = end;
            matchAvailable = false;
            matchLength = NoMatch;
            if (out.isFull()) writeBlock(false);
        } else if (matchAvailable) {
            out.tallyLiteral(data[pos - 1]);
            if (out.isFull()) writeBlock(false);
            ++pos;
        } else {
            matchAvailable = true;
            ++pos;
        }
    }
    if (matchAvailable) out.tallyLiteral(data[pos - 1]);
    writeBlock(true);

    const uint32_t adler = Adler32(data, size);
    out.putBytes({uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    return out.finish();
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, MatchSearch search) {
    LargeBytes stream;
    const size_t length = Deflate(data, size, search, stream);
    return std::vector<uint8_t>(stream.begin(), stream.begin() + std::ptrdiff_t(length));
}

}  // namespace png_deflate_detail

std::vector<uint8_t> DeflatePngData(const uint8_t* data, size_t size) {
    return png_deflate_detail::Deflate(data, size, png_deflate_detail::MatchSearch::Fast);
}

size_t DeflatePngData(const uint8_t* data, size_t size, LargeBytes& stream) {
    return png_deflate_detail::Deflate(data, size, png_deflate_detail::MatchSearch::Fast, stream);
}
