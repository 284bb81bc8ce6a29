/*
 * Checks that the busy flag and the application's override cursor change together, and that
 * repeated calls leave no cursor behind.
 */
#include "platform/busy.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace eb {
namespace {

TEST(BusyCursor, OnShowsTheHourglassAndOffRestoresIt) {
  ASSERT_FALSE(IsBusy());
  SetBusyCursor(true);
  EXPECT_TRUE(IsBusy());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetBusyCursor(true);  // the flag is a state, not a count
  SetBusyCursor(false);
  EXPECT_FALSE(IsBusy());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetBusyCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyCursor, OffLetsPendingEventsRunWhileStillBusy) {
  SetBusyCursor(true);
  bool ran = false;
  bool busyWhileRunning = false;
  // No event loop runs in this test, so the timer can fire only if SetBusyCursor(false) processes
  // events itself, and it has to do so before it clears the flag.
  QTimer::singleShot(0, [&] {
    ran = true;
    busyWhileRunning = IsBusy();
  });
  SetBusyCursor(false);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(busyWhileRunning);  // a command arriving then is still refused
  EXPECT_FALSE(IsBusy());
}

}  // namespace
}  // namespace eb
