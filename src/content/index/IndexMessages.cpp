#include "content/index/IndexMessages.h"

#include <mutex>
#include <utility>

#include "store/text1251.h"

namespace eb {

namespace {

// The readers run on the GUI thread; the lock only keeps a handler swap from tearing.
std::mutex& handlerLock() {
    static std::mutex m;
    return m;
}

TIndexMessageHandler& handlerSlot() {
    static TIndexMessageHandler h;
    return h;
}

std::string to1251(const char* utf8) {
    auto bytes = Utf8ToCp1251(utf8);
    return bytes ? *bytes : std::string(utf8);
}

}  // namespace

TIndexMessageHandler SetIndexMessageHandler(TIndexMessageHandler handler) {
    std::lock_guard<std::mutex> g(handlerLock());
    std::swap(handlerSlot(), handler);
    return handler;
}

void ShowIndexMessage(TIndexMessageKind kind, const std::string& text) {
    TIndexMessageHandler h;
    {
        std::lock_guard<std::mutex> g(handlerLock());
        h = handlerSlot();
    }
    if (!h) return;
    try {
        h(kind, text);
    } catch (...) {
        // A failing box must not turn a lookup into an exception.
    }
}

const std::string& MsgIndexFilesMissing() {
    // The text is the one readers of existing books know, spelling included.
    static const std::string text = to1251("Индескный(е) файл(ы) не найден");
    return text;
}

std::string MsgIndexFileNotFound(const std::string& fileName) {
    static const std::string head = to1251("Индексный файл не найден (");
    return head + fileName + ")";
}

}  // namespace eb
