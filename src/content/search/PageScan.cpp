#include "content/search/PageScan.h"

#include <algorithm>

#include "content/index/SearchText.h"
#include "store/stream.h"

namespace eb::search {

bool ReadPageBytes(const std::string& page, std::string& bytes) {
    if (page.empty()) return false;
    try {
        TComprStream s(page);
        bytes = s.Bytes();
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
      asked_(from) {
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
        stop_ = true;
    }
    window_.notify_all();
    for (auto& w : workers_) w.join();
}

void TPageScanner::Work() {
    std::string bytes;
    while (true) {
        std::size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            window_.wait(lock, [&] { return stop_ || next_ >= pages_.size() || next_ < asked_ + kLookAhead; });
            if (stop_ || next_ >= pages_.size()) return;
            index = next_++;
        }
        bool found = false;
        try {
            bytes.clear();
            if (reader_(pages_[index], bytes)) found = index::SearchTextContains(index::SearchText(bytes, !matchCase_), word_);
        } catch (...) {
            found = false;  // a page that does not decode holds nothing
        }
        answers_[index].store(static_cast<int>(found ? TPageAnswer::Found : TPageAnswer::NotFound));
        {
            std::lock_guard<std::mutex> lock(mutex_);
        }
        ready_.notify_all();
    }
}

TPageAnswer TPageScanner::Answer(std::size_t index, std::chrono::milliseconds timeout) {
    if (index >= pages_.size() || index < from_) return TPageAnswer::NotFound;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (index > asked_) asked_ = index;
    }
    window_.notify_all();
    auto answer = [&] { return static_cast<TPageAnswer>(answers_[index].load()); };
    if (answer() != TPageAnswer::Pending) return answer();
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return answer() != TPageAnswer::Pending; });
    return answer();
}

}  // namespace eb::search
