// Entry of the Wayland tests: a private weston first, then one QApplication on Qt's "wayland"
// platform. Where weston cannot start, the tests run on offscreen only to be skipped with the reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <memory>

#include "weston.h"

namespace eb::test {
namespace {
std::unique_ptr<Weston> g_weston;
QString g_reason;
}  // namespace
Weston* TheWeston() { return g_weston.get(); }
const QString& WestonSkipReason() { return g_reason; }
}  // namespace eb::test

// Full stacks for the leak check: Qt's Wayland client allocates through libwayland's marshalling,
// whose frames the fast unwinder loses, and only full stacks match the suppressions.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    using namespace eb::test;
    if (listing) {
        g_reason = QStringLiteral("listing only");
    } else {
        g_weston = std::make_unique<Weston>();
        if (!g_weston->Start(&g_reason)) g_weston.reset();
    }
    qputenv("QT_QPA_PLATFORM", g_weston ? "wayland" : "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    g_weston.reset();
    return rc;
}
