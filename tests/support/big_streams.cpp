/*
 * Measures the process's peak memory and builds zlib streams from a byte function through two
 * fixed 64 KiB buffers. Only the compressed result grows with the input.
 */
#include "big_streams.h"

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>

namespace eb::testsupport {

long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports this in KiB. It never falls, so a test has to compare readings taken before
    // and after.
    return u.ru_maxrss;
}

std::string DeflateInPieces(std::uint64_t n, const std::function<char(std::uint64_t)>& byteAt) {
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    std::string in(1 << 16, '\0'), out, buf(1 << 16, '\0');
    std::uint64_t done = 0;
    while (true) {
        const std::uint64_t take = std::min<std::uint64_t>(n - done, in.size());
        for (std::uint64_t k = 0; k < take; ++k) in[k] = byteAt(done + k);
        done += take;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(take);
        // With n = 0 the first round already finishes and yields a valid empty stream.
        const int flush = done == n ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf.data());
            zs.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&zs, flush);
            out.append(buf.data(), buf.size() - zs.avail_out);
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH && rc == Z_STREAM_END) break;
    }
    deflateEnd(&zs);
    return out;
}

}  // namespace eb::testsupport
