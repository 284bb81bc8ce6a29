#pragma once
// Large inputs made in pieces, for the tests that show memory stays bounded: the test itself
// never holds the whole input, so the process's peak tells what the code under test held.
#include <cstdint>
#include <functional>
#include <string>

namespace eb::testsupport {

// The process's own high-water mark of resident memory, in KiB.
long PeakResidentKiB();

// A zlib stream of the n bytes byteAt(0) .. byteAt(n - 1), deflated in 64 KiB pieces.
std::string DeflateInPieces(std::uint64_t n, const std::function<char(std::uint64_t)>& byteAt);

}  // namespace eb::testsupport
