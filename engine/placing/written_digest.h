#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/placing/file_identity.h"

// The digest of a file (ContentDigest) taken while it is written, so that a render of thousands
// of stills never reads them back for it: bytes written in order are digested as they go. The
// first block is kept as written, so that a header filled in at the end is digested from what was
// written, not read back through a driver that may give other bytes; a later block written again
// or out of order is read back from the file once it is complete, only that block.
class WrittenDigest {
public:
    // The bytes were written at `at`.
    void Wrote(int64_t at, std::string_view bytes);
    // Bytes reached the file that this never saw (a library wrote through its own descriptor):
    // no digest is told.
    void Lose() { m_lost = true; }
    // The digest of the complete file, open for reading: none when bytes were lost or a block
    // read back could not be read.
    std::optional<ContentDigest> Finish(int fd);

private:
    void DigestInOrder(std::string_view bytes);
    void KeepInFirstBlock(int64_t at, std::string_view bytes);

    // Digested as written: the blocks before m_end's, whole, then the one m_end is in.
    std::vector<ContentDigest> m_blocks;
    Md5 m_block;
    int64_t m_end = 0;
    // Whether the writes still come in order; once one leaves a gap or runs past m_end out of
    // order, every block from m_end's on is read back.
    bool m_inOrder = true;
    std::set<int64_t> m_rewritten;
    // The first block's bytes as they were written, from its start up to the furthest written.
    std::string m_first;
    bool m_lost = false;
};
