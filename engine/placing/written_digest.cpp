#include "engine/placing/written_digest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace {

// The block's bytes, read from the file: none when they cannot be read whole.
std::optional<ContentDigest> ReadBlockDigest(int fd, int64_t block, int64_t fileSize) {
    const int64_t start = block * DigestBlockBytes;
    std::string bytes(static_cast<size_t>(std::min(DigestBlockBytes, fileSize - start)), '\0');
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(start + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<size_t>(got);
    }
    return BlockDigestOf(bytes);
}

}  // namespace

void WrittenDigest::Wrote(int64_t at, std::string_view bytes) {
    if (bytes.empty() || m_lost) return;
    KeepInFirstBlock(at, bytes);
    if (m_inOrder && at == m_end) {
        DigestInOrder(bytes);
        return;
    }
    const int64_t last = at + static_cast<int64_t>(bytes.size()) - 1;
    if (at < m_end) {
        for (int64_t block = at / DigestBlockBytes;
             block <= std::min(last, m_end - 1) / DigestBlockBytes; ++block)
            m_rewritten.insert(block);
    }
    if (last >= m_end) m_inOrder = false;
}

void WrittenDigest::KeepInFirstBlock(int64_t at, std::string_view bytes) {
    if (at >= DigestBlockBytes) return;
    const auto end =
        static_cast<size_t>(std::min(DigestBlockBytes, at + static_cast<int64_t>(bytes.size())));
    // A gap left before these bytes reads as zeros.
    if (m_first.size() < end) m_first.resize(end, '\0');
    bytes.copy(m_first.data() + at, end - static_cast<size_t>(at));
}

void WrittenDigest::DigestInOrder(std::string_view bytes) {
    while (!bytes.empty()) {
        const int64_t inBlock = m_end % DigestBlockBytes;
        const size_t take = static_cast<size_t>(
            std::min<int64_t>(DigestBlockBytes - inBlock, static_cast<int64_t>(bytes.size())));
        m_block.Add(bytes.data(), take);
        m_end += static_cast<int64_t>(take);
        bytes.remove_prefix(take);
        if (m_end % DigestBlockBytes == 0) {
            ContentDigest digest{};
            m_block.Finish(digest.data());
            m_blocks.push_back(digest);
            m_block = Md5();
        }
    }
}

std::optional<ContentDigest> WrittenDigest::Finish(int fd) {
    // Let go of here, as a render keeps its stills' files until it puts them all in place.
    const std::string first = std::exchange(m_first, std::string());
    struct stat info {};
    if (m_lost || ::fstat(fd, &info) != 0) return std::nullopt;
    const int64_t size = info.st_size;
    const int64_t known = std::min(m_end, size);
    const auto inOrderBlocks = static_cast<int64_t>(m_blocks.size());
    Md5 whole;
    for (int64_t block = 0; block * DigestBlockBytes < size; ++block) {
        std::optional<ContentDigest> digest;
        if (block == 0 && static_cast<int64_t>(first.size()) == std::min(size, DigestBlockBytes)) {
            digest = BlockDigestOf(first);
        } else if (!m_rewritten.contains(block)) {
            if (block < inOrderBlocks && (block + 1) * DigestBlockBytes <= known) {
                digest = m_blocks[static_cast<size_t>(block)];
            } else if (block == inOrderBlocks && m_inOrder && size == m_end) {
                // The last block, part of one, which ends where the file does.
                digest.emplace();
                m_block.Finish(digest->data());
            }
        }
        // Written again, out of order, or past where the file now ends: as it is in the file.
        if (!digest) digest = ReadBlockDigest(fd, block, size);
        if (!digest) return std::nullopt;
        whole.Add(digest->data(), digest->size());
    }
    ContentDigest digest{};
    whole.Finish(digest.data());
    return digest;
}
