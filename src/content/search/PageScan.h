#pragma once
// The page walk's reading: worker threads read pages of a list ahead of the walk and tell, page by
// page, whether the word is in them. The walk (on the GUI thread) takes the answers in list order,
// so its order and its stop stay the ones of a walk that reads each page itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eb::search {

enum class TPageAnswer { Pending, Found, NotFound };

class TPageScanner {
public:
    // Reads a page's bytes; false when it cannot be read (the page then holds nothing).
    using TReader = std::function<bool(const std::string& page, std::string& bytes)>;

    // Starts reading pages[from…] for the word (Windows-1251). threads 0: as the machine has cores.
    TPageScanner(std::vector<std::string> pages, std::size_t from, std::string word1251, bool matchCase,
                 TReader reader, unsigned threads = 0);
    // Stops the workers (a page being read is finished first).
    ~TPageScanner();
    TPageScanner(const TPageScanner&) = delete;
    TPageScanner& operator=(const TPageScanner&) = delete;

    // The answer for page index, waiting at most timeout for it. Taking it lets the workers read on.
    TPageAnswer Answer(std::size_t index, std::chrono::milliseconds timeout);

    // How far the workers read ahead of the page last asked for.
    static constexpr std::size_t kLookAhead = 256;
    // Pages a worker takes at a time: neighbours in the list are neighbours in the container,
    // read together, and the workers meet at the lock once per run.
    static constexpr std::size_t kRun = 8;

private:
    void Work();

    std::vector<std::string> pages_;
    std::size_t from_;
    std::string word_;
    bool matchCase_;
    TReader reader_;
    std::vector<std::atomic<int>> answers_;
    std::mutex mutex_;
    std::condition_variable ready_;   // an answer arrived
    std::condition_variable window_;  // the walk moved on
    std::size_t next_;                  // next page a worker takes (under the mutex)
    std::atomic<std::size_t> asked_;    // page the walk asked for last
    std::atomic<int> windowWaiters_{0};  // workers waiting for the walk to move on
    std::atomic<std::size_t> waitingFor_;  // the page the walk waits for (none: the list's size)
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// Default reader: the content store (container first, then the disk).
bool ReadPageBytes(const std::string& page, std::string& bytes);

}  // namespace eb::search
