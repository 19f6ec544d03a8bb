#pragma once

namespace platform::memory {

// Blocks of a few hundred kilobytes and more (a long note's text and its copies on the way
// to the database and the server) are taken from the system and given back when freed.
// glibc otherwise raises that threshold after the first such free and serves the next ones
// from its heap, where a freed megabyte stays resident: a long paste then held its copies
// long after they were gone. Call once, first thing in main.
void returnLargeBlocks();

}  // namespace platform::memory
