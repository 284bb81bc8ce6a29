#pragma once
// Message boxes of the index readers. The readers are plain C++; the window layer installs a
// handler that shows the box (a plain message box or a warning box with an OK button). Without
// a handler the messages are dropped, which is what the tools and the tests without one want.
#include <functional>
#include <string>

namespace eb {

enum class TIndexMessageKind {
    Plain,    // plain message box
    Warning,  // warning icon, OK button
};

// text: the message in Windows-1251 bytes, as the reader sees it.
using TIndexMessageHandler = std::function<void(TIndexMessageKind kind, const std::string& text)>;

// Installs the process-wide handler (empty to drop messages); returns the previous one.
TIndexMessageHandler SetIndexMessageHandler(TIndexMessageHandler handler);

// Shows a message through the installed handler; exceptions of the handler do not escape.
void ShowIndexMessage(TIndexMessageKind kind, const std::string& text);

// The readers' texts, Windows-1251.
const std::string& MsgIndexFilesMissing();                      // "Индескный(е) файл(ы) не найден"
std::string MsgIndexFileNotFound(const std::string& fileName);  // "Индексный файл не найден (<name>)"

}  // namespace eb
