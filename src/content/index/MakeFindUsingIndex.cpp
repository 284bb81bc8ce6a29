#include "content/index/MakeFindUsingIndex.h"

#include <cstdint>
#include <cstring>
#include <string.h>  // memrchr
#include <string_view>
#include <exception>
#include <memory>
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

// Set bits of a 16-bit mask (no popcnt instruction on the baseline).
int Ones16(unsigned m) {
    m = m - ((m >> 1) & 0x5555u);
    m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
    m = (m + (m >> 4)) & 0x0F0Fu;
    return static_cast<int>((m + (m >> 8)) & 0x1Fu);
}

// The scanners below take an index file as views of its bytes (TContentBlocks): each view
// begins at the start of a line, Scan answers how many bytes it is done with (the unended line
// after them leads the next view) and `last` says the view ends with the file. A line ends at a
// CR, every LF is left out, the bytes after the last CR are a line as well; lines are numbered
// from 1.

// The lines of an index file handed on one by one as views into the bytes read. Lines are found
// sixteen bytes at a time: index files of megabytes are scanned on every lookup, with lines of a
// few bytes each. The callback answers with the number of the next line it wants (0: none); the
// lines before it are only counted.
template <class F>  // std::int64_t(std::string_view line, std::int64_t number)
class TLineSplitter {
public:
    explicit TLineSplitter(F& f) : f_(f) {}

    std::size_t Scan(std::string_view view, bool last) {
        const char* const b = view.data();
        const char* rest = Lines(b, b + view.size());
        if (!stopped_ && last) Emit(rest, b + view.size(), true);
        return static_cast<std::size_t>(rest - b);
    }
    bool Stopped() const { return stopped_; }

private:
    // Hands on the lines that end in [p, end), p at the start of a line; returns where the unended
    // rest begins.
    const char* Lines(const char* p, const char* const end) {
        const char* start = p;
        bool bareLf = false;  // an LF inside the line other than the one right after the CR before it
#if defined(__SSE2__)
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
        unsigned afterCr = 1;  // a leading LF of the view is the one after the CR before it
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
                if (!bareLf && number_ + 1 < want_) {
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

    F& f_;
    std::string scratch_;
    std::int64_t number_ = 0, want_ = 1;
    bool stopped_ = false;
};

// The number of the first keyword line equal to the word. Such a line can only end at a CR that
// has a form of the word's last letter before it and a line break (CR, or the LF after one) the
// word's length before that: sixteen places are tested at once and the CRs only counted, so that
// a keyword file is run through about as fast as memory gives it. A line with an LF of its own
// (rare) is compared in full wherever it lies, as are the lines near the start of a view.
class TKeywordScan {
public:
    TKeywordScan(const std::string& word, bool matchCase) : word_(word), matchCase_(matchCase) {
        // The bytes the compare takes for the last letter; with more than three the test is left out.
        const char lastLetter = word.back();
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            if (!(matchCase ? ch == lastLetter : SameText1251(std::string_view(&ch, 1), std::string_view(&lastLetter, 1))))
                continue;
            if (forms_ < 3) last_[forms_] = ch;
            ++forms_;
        }
    }

    std::size_t Scan(std::string_view view, bool last) {
        const char* const b = view.data();
        const char* const e = b + view.size();
        const std::size_t n = word_.size();
        const char* p = b;
        // Lines that end before b + n + 1: the shifted loads below would reach in front of the view.
        if (!Precise(p, std::min(e, b + n + 1), e)) return Done(b, p, e, last);
#if defined(__SSE2__)
        if (forms_ <= 3 && e - p >= 16) {
            const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
            const __m128i l0 = _mm_set1_epi8(last_[0]), l1 = _mm_set1_epi8(last_[forms_ > 1 ? 1 : 0]),
                          l2 = _mm_set1_epi8(last_[forms_ > 2 ? 2 : 0]);
            __m128i ended = _mm_setzero_si128();  // CRs of up to 255 blocks, per byte lane
            int blocks = 0;
            auto flush = [&] {
                const __m128i halves = _mm_sad_epu8(ended, _mm_setzero_si128());
                number_ += _mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4);
                ended = _mm_setzero_si128();
                blocks = 0;
            };
            auto at = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
            while (e - p >= 16) {
                const __m128i here = at(p), before = at(p - 1), lead = at(p - n - 1);
                const __m128i cr = _mm_cmpeq_epi8(here, crs);
                const __m128i prevCr = _mm_cmpeq_epi8(before, crs);
                const __m128i letter =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(before, l0), _mm_cmpeq_epi8(before, l1)), _mm_cmpeq_epi8(before, l2));
                const __m128i brk = _mm_or_si128(_mm_cmpeq_epi8(lead, crs), _mm_cmpeq_epi8(lead, lfs));
                const __m128i bare = _mm_andnot_si128(prevCr, _mm_cmpeq_epi8(here, lfs));
                const __m128i hit = _mm_or_si128(_mm_and_si128(cr, _mm_and_si128(letter, brk)), bare);
                const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
                if (mask == 0) {
                    ended = _mm_sub_epi8(ended, cr);
                    if (++blocks == 255) flush();
                    p += 16;
                    continue;
                }
                flush();
                const int bit = __builtin_ctz(mask);
                const char* const q = p + bit;
                number_ += Ones16(static_cast<unsigned>(_mm_movemask_epi8(cr)) & ((1u << bit) - 1));
                // The line that holds q: from the CR before it (inside the view: the view begins a line).
                const void* before0 = ::memrchr(b, '\r', static_cast<std::size_t>(q - b));
                const char* const lineStart = before0 ? static_cast<const char*>(before0) + 1 : b;
                const char* lineEnd = *q == '\r' ? q : static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(e - q)));
                if (!lineEnd) {
                    p = lineStart;
                    return Done(b, p, e, last);
                }
                if (Check(lineStart, lineEnd)) return 0;
                p = lineEnd + 1;
            }
            flush();
            // p is inside a line whose start the blocks went past.
            const void* cr = ::memrchr(b, '\r', static_cast<std::size_t>(p - b));
            p = cr ? static_cast<const char*>(cr) + 1 : b;
        }
#endif
        Precise(p, e, e);
        return Done(b, p, e, last);
    }

    bool Stopped() const { return found_ != 0; }
    std::int64_t Found() const { return found_; }

private:
    // The lines from p (a line start) that begin before `limit` and end in the view, one by one;
    // false when the word was found or a line is left unended (p at its start).
    bool Precise(const char*& p, const char* limit, const char* e) {
        while (p < limit) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(e - p)));
            if (!cr) return false;
            if (Check(p, cr)) return false;
            p = cr + 1;
        }
        return true;
    }

    // The unended rest from p: the last line of the file, or for the next view.
    std::size_t Done(const char* b, const char* p, const char* e, bool last) {
        if (found_) return 0;
        if (last) Check(p, e);
        return static_cast<std::size_t>(p - b);
    }

    // The next line, [lb, le) with its LFs left out, against the word.
    bool Check(const char* lb, const char* le) {
        ++number_;
        std::string_view line(lb, static_cast<std::size_t>(le - lb));
        if (line.size() < word_.size()) return false;
        if (line.find('\n') != std::string_view::npos) {
            scratch_.clear();
            for (char c : line)
                if (c != '\n') scratch_ += c;
            line = scratch_;
        }
        if (line.size() != word_.size() || !(matchCase_ ? line == word_ : SameText1251(line, word_))) return false;
        found_ = number_;
        return true;
    }

    const std::string& word_;
    const bool matchCase_;
    char last_[3] = {};
    int forms_ = 0;
    std::int64_t number_ = 0, found_ = 0;
    std::string scratch_;
};

enum class TScan { Read, Stopped, Failed };

// Runs one index file through a scanner, block by block and only as far as the scanner wants it;
// a file that exists but cannot be read is reported by name.
template <class S>
TScan scanIndexFile(const std::string& folder, const char* name, S& scanner) {
    try {
        TContentBlocks blocks(index::IndexFilePath(folder, name));
        std::string_view view = blocks.Next(0);
        for (;;) {
            const std::size_t done = scanner.Scan(view, blocks.AtEnd());
            if (scanner.Stopped()) return TScan::Stopped;
            if (blocks.AtEnd()) return TScan::Read;
            view = blocks.Next(view.size() - done);
        }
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
    TKeywordScan keywords(word, matchCase);
    if (scanIndexFile(folder_, index::kKeywordsFile, keywords) == TScan::Failed || keywords.Found() == 0) return false;
    const std::int64_t keyword = keywords.Found();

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
    TLineSplitter postings(numbers);
    if (scanIndexFile(folder_, index::kPostingsFile, postings) == TScan::Failed || !reached || pages.empty())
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
    TLineSplitter files(names);
    if (scanIndexFile(folder_, index::kFilesFile, files) == TScan::Failed || found.fileNames.empty()) return false;
    for (std::size_t i = 0; i < found.fileNames.size(); ++i) {
        results.fileNames.push_back(std::move(found.fileNames[i]));
        results.titles.push_back(std::move(found.titles[i]));
    }
    return true;
}

}  // namespace eb
