#pragma once
// Copies the book starts (help, picture and thesaurus windows) end with the copy that started
// them, however that one ends: a crash or a kill runs no closing sequence to close them. The
// book's own copy names itself in the environment its children inherit; they watch it through a
// process descriptor, which becomes readable when the process is gone.
#include <QObject>
#include <QProcessEnvironment>

#include <functional>

class QSocketNotifier;
class QTimer;

namespace eb {

// The variable that names the starting copy (its process id).
inline constexpr char kStarterVariable[] = "EB_BOOK_COPY";

// Called by the book's own copy: every copy it starts from now on ends with it. The name goes
// into the environment of each copy started (StarterEnvironment), never into this process's own:
// threads of the start-up read the environment while the window is made.
void NameThisCopyForItsChildren();

// The environment for a copy this one starts: this process's, naming this copy where it named
// itself.
QProcessEnvironment StarterEnvironment();

class TStarterWatch : public QObject {
    Q_OBJECT
public:
    // Watches the copy the environment names; `ended` runs once, from the event loop, when it is
    // gone (at once when it is gone already). Nothing is watched when no copy (or this one) is named.
    explicit TStarterWatch(std::function<void()> ended, QObject* parent = nullptr);
    ~TStarterWatch() override;
    TStarterWatch(const TStarterWatch&) = delete;
    TStarterWatch& operator=(const TStarterWatch&) = delete;

    bool Watching() const { return watching_; }

private:
    void End();

    std::function<void()> ended_;
    int pidfd_ = -1;
    long long pid_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* poll_ = nullptr;  // kernels without process descriptors
    bool watching_ = false;
};

}  // namespace eb
