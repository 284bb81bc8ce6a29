#pragma once
// Shared set-up of the main window's tests: hand-driven tick sources for every animation, the
// skin book on disk, and the window's services as fakes (settings on the real store in a
// temporary folder, so a restart reads what the last run wrote).
#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "dialogs/TickSource.h"
#include "fixture_book.h"
#include "platform/fake/fake_fonts.h"
#include "platform/fake/fake_instance_bus.h"
#include "platform/fake/fake_media_device.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/fake_sound.h"
#include "platform/settings.h"
#include "shell/MainForm.h"
#include "owners/Owners.h"
#include "skin_book.h"

namespace eb::test {

// Manual sources that know which of them are still alive.
class TickRegistry {
public:
    class Source : public TManualTickSource {
    public:
        explicit Source(TickRegistry& r) : r_(r) { r_.live_.insert(this); }
        ~Source() override { r_.live_.erase(this); }

    private:
        TickRegistry& r_;
    };

    // Delivers n ticks to every enabled source, one round at a time.
    void AdvanceAll(int n) {
        for (int k = 0; k < n; ++k) {
            std::vector<Source*> now(live_.begin(), live_.end());
            for (Source* s : now)
                if (live_.count(s)) s->Advance(1);
        }
    }
    // Ticks until no source is enabled (or the bound runs out); returns the rounds run.
    int RunUntilIdle(int bound = 5000) {
        int rounds = 0;
        while (rounds < bound && AnyEnabled()) {
            AdvanceAll(1);
            ++rounds;
        }
        return rounds;
    }
    bool AnyEnabled() const {
        for (Source* s : live_)
            if (s->Enabled()) return true;
        return false;
    }

private:
    std::set<Source*> live_;
};

class ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static testsupport::TempDir settingsDir;  // one location for the whole executable
        static bool set = false;
        if (!set) {
            SetSettingsLocation(QString::fromStdString(settingsDir.Path().string()));
            set = true;
        }
    }
    void SetUp() override {
        old_ = SetTickSourceFactory([this](QObject*) { return std::make_unique<TickRegistry::Source>(ticks_); });
    }
    void TearDown() override { SetTickSourceFactory(old_); }

    RShellServices Services() {
        RShellServices s;
        s.settings = [](const QString& title) -> std::unique_ptr<SettingsStore> {
            return std::make_unique<QtSettingsStore>(title);
        };
        s.bus = &bus_;
        s.lockFolder = QString::fromStdString(locks_.Path().string());
        s.sound = &sound_;
        s.fonts = &fonts_;
        s.shell = &shell_;
        // The players' devices: files declared in media_ play on demand, nothing reaches a sound card.
        s.mediaDevice = [w = media_] { return std::make_unique<FakeMediaDevice>(w); };
        return s;
    }

    // A main window, not yet created, on a program folder with these services.
    std::unique_ptr<TMainForm> MakeForm(const std::filesystem::path& programFolder, QStringList args, RShellServices services) {
        RStartup st;
        st.programFolder = programFolder;
        st.arguments = std::move(args);
        auto f = std::make_unique<TMainForm>(st, std::move(services));
        f->OnApplicationEnd = [this] { ++appEnds_; };
        return f;
    }
    std::unique_ptr<TMainForm> MakeForm(const testsupport::FixtureBook& book, QStringList args = {}) {
        return MakeForm(book.ProgramFolder(), std::move(args), Services());
    }

    // The window created and running, its opening animation played to the end.
    std::unique_ptr<TMainForm> Opened(std::unique_ptr<TMainForm> f) {
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        ticks_.RunUntilIdle();
        return f;
    }
    // A running main window on the skin book.
    std::unique_ptr<TMainForm> OpenBook(const testsupport::FixtureBook& book) { return Opened(MakeForm(book)); }

    // The name of a book's settings: its title with the first letter in upper case, as the window
    // gives it.
    static QString StoredTitle(const std::string& title) {
        QString t = QString::fromStdString(title);
        if (!t.isEmpty()) t[0] = t[0].toUpper();
        return t;
    }
    // Settings a reader left from an earlier run of the book of this title.
    static void StoreSettings(const std::string& title, std::initializer_list<std::pair<const char*, bool>> values) {
        QtSettingsStore s(StoredTitle(title));
        for (const auto& [name, on] : values) s.WriteBool(name, on);
    }

    QColor Pixel(TMainForm& f, int x, int y) { return f.grab().toImage().pixelColor(x, y); }

    // A click as the reader makes it: on the hit control of the skin at that point.
    static void ClickSkin(TMainForm& f, QPoint p) {
        QWidget* target = f.childAt(p);
        if (!target || !qobject_cast<TMyControl*>(target)) target = &f;
        const QPoint local = target->mapFrom(&f, p);
        QTest::mouseMove(target, local);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        QApplication::processEvents();
    }

    TickRegistry ticks_;
    TTickSourceFactory old_;
    FakeInstanceBus bus_;
    FakeSoundPlayer sound_;
    FakeFontService fonts_;
    FakeSystemShell shell_;
    std::shared_ptr<FakeMediaDevice::RWorld> media_ = std::make_shared<FakeMediaDevice::RWorld>();
    testsupport::TempDir locks_;
    int appEnds_ = 0;
};

// Window tests that register owners: the references start and end empty, so no test reaches an
// owner another test left behind.
class OwnersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Owners() = ROwners{};
    }
    void TearDown() override {
        Owners() = ROwners{};
        ShellTest::TearDown();
    }
};

// A title no other test uses, so stored settings start empty.
inline std::string UniqueTitle(const char* base) {
    static int n = 0;
    return std::string(base) + " " + std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++n) +
           "-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace eb::test
