#include "content/search/PageScan.h"

#include <algorithm>

#include "content/index/SearchText.h"
#include "store/stream.h"

namespace eb::search {

bool ReadPageBytes(const std::string& page, std::string& bytes) {
    if (page.empty()) return false;
    try {
        TComprStream s(page);
        bytes = s.Release();
        return true;
    } catch (...) {
        return false;
    }
}

TPageScanner::TPageScanner(std::vector<std::string> pages, std::size_t from, std::string word1251, bool matchCase,
                           TReader reader, unsigned threads)
    : pages_(std::move(pages)),
      from_(from),
      word_(index::SearchWordForm(word1251, matchCase)),
      matchCase_(matchCase),
      reader_(reader ? std::move(reader) : TReader(ReadPageBytes)),
      answers_(pages_.size()),
      next_(from),
      asked_(from),
      waitingFor_(pages_.size()) {
    for (auto& a : answers_) a.store(static_cast<int>(TPageAnswer::Pending));
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::size_t left = pages_.size() > from_ ? pages_.size() - from_ : 0;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(left, 1)));
    if (left == 0) return;
    workers_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

TPageScanner::~TPageScanner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so a worker cannot check stop_ and then fall asleep past the
        // notify.
        stop_ = true;
    }
    window_.notify_all();
    for (auto& w : workers_) w.join();
}

void TPageScanner::Work() {
    std::string bytes;
    while (true) {
        std::size_t first, end;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++windowWaiters_;
            window_.wait(lock, [&] { return stop_ || next_ >= pages_.size() || next_ < asked_.load() + kLookAhead; });
            --windowWaiters_;
            if (stop_ || next_ >= pages_.size()) return;
            first = next_;
            end = std::min({pages_.size(), first + kRun, asked_.load() + kLookAhead});
            next_ = end;
        }
        for (std::size_t index = first; index < end; ++index) {
            bool found = false;
            try {
                bytes.clear();
                if (reader_(pages_[index], bytes))
                    found = index::SearchTextContains(index::SearchText(bytes, !matchCase_), word_);
            } catch (...) {
                found = false;  // a page that does not decode holds nothing
            }
            answers_[index].store(static_cast<int>(found ? TPageAnswer::Found : TPageAnswer::NotFound));
        }
        // The walk waits for pages in list order, and the pages of a run come one after another:
        // woken for each it would sleep and wake once a page. It is woken once, when the run it
        // waits in is done. (The answers are stored before this is read, the walk notes its page
        // before it looks at the answer: one of them sees the other.)
        const std::size_t waited = waitingFor_.load();
        if (waited >= first && waited < end) {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.notify_one();
        }
    }
}

TPageAnswer TPageScanner::Answer(std::size_t index, std::chrono::milliseconds timeout) {
    if (index >= pages_.size() || index < from_) return TPageAnswer::NotFound;
    auto answer = [&] { return static_cast<TPageAnswer>(answers_[index].load()); };
    const bool pending = answer() == TPageAnswer::Pending;
    if (index > asked_.load()) asked_.store(index);
    // Waking the workers at every page costs more than the pages: every 32nd page, or when the
    // walk has to wait.
    if (windowWaiters_.load() > 0 && (pending || index % 32 == 0)) {
        std::lock_guard<std::mutex> lock(mutex_);
        window_.notify_all();
    }
    if (!pending) return answer();
    std::unique_lock<std::mutex> lock(mutex_);
    waitingFor_.store(index);
    ready_.wait_for(lock, timeout, [&] { return answer() != TPageAnswer::Pending; });
    waitingFor_.store(pages_.size());
    return answer();
}

}  // namespace eb::search
