#include "content/index/MakeFindUsingIndex.h"

#include <cstdint>
#include <cstring>
#include <string.h>  // memrchr
#include <string_view>
#include <exception>
#include <memory>
#include <optional>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "content/index/IndexCommon.h"
#include "content/index/IndexMessages.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

namespace {

// The lines of an index file handed on one by one as views into the bytes read (CR ends a line,
// every LF is left out, the bytes after the last CR are a line as well), numbered from 1. Lines
// are found sixteen bytes at a time: index files of megabytes are scanned on every lookup, with
// lines of a few bytes each. The callback answers with the number of the next line it wants
// (0: none); the lines before it are only counted.
template <class F>  // std::int64_t(std::string_view line, std::int64_t number)
class TLineSplitter {
public:
    explicit TLineSplitter(F& f) : f_(f) {}

    // False once the callback has stopped the scan.
    bool Feed(std::string_view chunk) {
        if (stopped_) return false;
        if (chunk.empty()) return true;
        const char* p = chunk.data();
        const char* const end = p + chunk.size();
        // Up to the first CR: the rest of the line the previous chunk began (or the first line).
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!cr) {
            carry_.append(p, end);
            return true;
        }
        carry_.append(p, cr);
        if (!Emit(carry_.data(), carry_.data() + carry_.size(), true)) return false;
        carry_.clear();
        p = Lines(cr + 1, end);
        if (stopped_) return false;
        carry_.append(p, end);
        return true;
    }

    // The last line (after the last CR, possibly empty); false when the scan had been stopped.
    bool Finish() {
        if (stopped_) return false;
        Emit(carry_.data(), carry_.data() + carry_.size(), true);
        carry_.clear();
        return !stopped_;
    }

    // Only lines of this length (LFs left out) go to the callback; the others are counted.
    void OnlyOfLength(std::size_t n) { length_ = n; }

private:
    static int Ones16(unsigned m) {  // set bits of a 16-bit mask (no popcnt instruction on the baseline)
        m = m - ((m >> 1) & 0x5555u);
        m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
        m = (m + (m >> 4)) & 0x0F0Fu;
        return static_cast<int>((m + (m >> 8)) & 0x1Fu);
    }

    // Hands on the lines that end in [p, end), p just past a CR; returns where the unended rest begins.
    const char* Lines(const char* p, const char* const end) {
        const char* start = p;
        bool bareLf = false;  // an LF inside the line other than the one right after the CR before it
#if defined(__SSE2__)
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
        unsigned afterCr = 1;  // the byte before p is a CR
        for (;;) {
            // Runs of lines not wanted: 256 bytes at a time, their CRs only counted.
            const char* const runStart = p;
            const char* skipped = nullptr;
            while (end - p >= 256) {
                __m128i sum = _mm_setzero_si128();
                for (int i = 0; i < 256; i += 16)
                    sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), crs));
                const __m128i halves = _mm_sad_epu8(sum, _mm_setzero_si128());
                const int ended = _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
                if (number_ + ended >= want_) break;
                number_ += ended;
                if (ended) skipped = p + 256;
                p += 256;
            }
            if (p != runStart) {
                // The line that goes on past the run begins after its last CR.
                if (skipped)
                    start = static_cast<const char*>(::memrchr(start, '\r', static_cast<std::size_t>(skipped - start))) + 1;
                bareLf = true;  // its LFs are looked at when it ends
                afterCr = p[-1] == '\r';
            }
            if (end - p < 16) break;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
            const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
            const unsigned bare = lf & ~((cr << 1) | afterCr);
            afterCr = cr >> 15;
            if (cr == 0) {
                bareLf = bareLf || bare;
                p += 16;
                continue;
            }
            for (unsigned m = cr | bare; m; m &= m - 1) {
                const int bit = __builtin_ctz(m);
                if (bare >> bit & 1) {
                    bareLf = true;
                    continue;
                }
                const char* const e = p + bit;
                // A line of another length than the one wanted (a leading LF aside) is only counted.
                const std::size_t n = static_cast<std::size_t>(e - start) - (e != start && *start == '\n');
                if (!bareLf && ((length_ != kAnyLength && n != length_) || number_ + 1 < want_)) {
                    ++number_;
                } else if (!Emit(start, e, bareLf)) {
                    return p;
                }
                start = e + 1;
                bareLf = false;
            }
            p += 16;
        }
#endif
        for (; p < end; ++p) {
            if (*p == '\n' && p != start) bareLf = true;
            if (*p != '\r') continue;
            if (!Emit(start, p, bareLf)) return p;
            start = p + 1;
            bareLf = false;
        }
        return start;
    }

    // mayHaveLf: the line may hold LFs other than one at its start.
    bool Emit(const char* b, const char* e, bool mayHaveLf) {
        if (++number_ < want_) return true;
        if (b != e && *b == '\n') ++b;
        std::string_view line(b, static_cast<std::size_t>(e - b));
        if (!mayHaveLf && length_ != kAnyLength && line.size() != length_) {
            want_ = number_ + 1;
            return true;
        }
        if (mayHaveLf && line.find('\n') != std::string_view::npos) {
            scratch_.clear();
            for (char c : line)
                if (c != '\n') scratch_ += c;
            line = scratch_;
        }
        want_ = f_(line, number_);
        if (want_ <= 0) stopped_ = true;
        return !stopped_;
    }

    static constexpr std::size_t kAnyLength = static_cast<std::size_t>(-1);
    F& f_;
    std::size_t length_ = kAnyLength;
    std::string carry_, scratch_;
    std::int64_t number_ = 0, want_ = 1;
    bool stopped_ = false;
};

enum class TScan { Read, Stopped, Failed };

// Scans one index file's lines; a file that exists but cannot be read is reported by name.
// Packed files are unpacked whole (one call of the fast inflater), files on disk are read in
// blocks and only as far as the callback wants them.
// length: only lines of that length are wanted.
template <class F>
TScan scanIndexFile(const std::string& folder, const char* name, F&& f, std::optional<std::size_t> length = {}) {
    const std::string path = index::IndexFilePath(folder, name);
    TLineSplitter<F> lines(f);
    if (length) lines.OnlyOfLength(*length);
    try {
        bool read;
        if (FindContainerEntry(path) >= 0) {
            TComprStream stream(path, fmOpenRead | fmShareDenyNone);
            read = lines.Feed(stream.Bytes());
        } else {
            read = StreamContent(path, [&](std::string_view chunk) { return lines.Feed(chunk); });
        }
        return read && lines.Finish() ? TScan::Read : TScan::Stopped;
    } catch (const std::exception&) {
        ShowIndexMessage(TIndexMessageKind::Warning, MsgIndexFileNotFound(name));
        return TScan::Failed;
    }
}

// A page number as index.idx writes it. Anything else names no page (and must not abort the
// lookup, so that the remaining numbers of the line still count).
bool parsePageNumber(std::string_view piece, std::int64_t& number) {
    std::string text = index::TrimBlanks(piece);
    if (text.empty() || text.size() > 9) return false;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    number = n;
    return true;
}

}  // namespace

void TMakeFind::SetIndexFolder(const std::string& folder) { folder_ = index::IndexFolderOf(folder); }

bool TMakeFind::FindWord(const std::string& word, TFindResults& results, bool matchCase) {
    // Test all three before opening any, so that a book without an index costs no reads.
    for (const char* name : {index::kKeywordsFile, index::kPostingsFile, index::kFilesFile}) {
        if (!ContentExists(index::IndexFilePath(folder_, name))) {
            ShowIndexMessage(TIndexMessageKind::Plain, MsgIndexFilesMissing());
            return false;
        }
    }
    if (word.empty()) return false;  // empty lines match nothing

    // The line number (1-based) of the keyword; each file is read only as far as the answer needs.
    std::int64_t keyword = 0;
    auto isWord = [&](std::string_view line, std::int64_t number) {
        if (line.size() != word.size() || !(matchCase ? line == word : SameText1251(line, word))) return number + 1;
        keyword = number;
        return std::int64_t{0};
    };
    if (scanIndexFile(folder_, index::kKeywordsFile, isWord, word.size()) == TScan::Failed || keyword == 0) return false;

    // Its pages: the numbers on line `keyword` of the postings.
    std::set<std::int64_t> pages;
    bool reached = false;
    auto numbers = [&](std::string_view line, std::int64_t number) {
        if (number < keyword) return keyword;
        reached = true;
        for (const auto& piece : SplitByDelimiter(index::kPageNumberSeparator, std::string(line))) {
            std::int64_t n = 0;
            if (parsePageNumber(piece, n) && n > 0) pages.insert(n);
        }
        return std::int64_t{0};
    };
    if (scanIndexFile(folder_, index::kPostingsFile, numbers) == TScan::Failed || !reached || pages.empty())
        return false;

    // Their names and titles, in files.idx order; appended only when the file was read without fault.
    TFindResults found;
    auto names = [&](std::string_view line, std::int64_t number) {
        if (pages.count(number)) {
            TDynamicStringArray pieces = SplitByDelimiter(index::kTitleSeparator, std::string(line));
            if (!pieces.empty()) {
                found.fileNames.push_back(pieces[0]);
                found.titles.push_back(pieces.size() > 1 ? pieces[1] : std::string());
            }
        }
        const auto next = pages.upper_bound(number);
        return next == pages.end() ? std::int64_t{0} : *next;
    };
    if (scanIndexFile(folder_, index::kFilesFile, names) == TScan::Failed || found.fileNames.empty()) return false;
    for (std::size_t i = 0; i < found.fileNames.size(); ++i) {
        results.fileNames.push_back(std::move(found.fileNames[i]));
        results.titles.push_back(std::move(found.titles[i]));
    }
    return true;
}

}  // namespace eb
