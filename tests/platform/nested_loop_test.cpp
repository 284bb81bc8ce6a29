// Deletion that waits for every wait: what is dropped while a modal window or an event loop of
// ours runs outlives it, and the waits the same handler starts after it, and goes from the event
// loop once none runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/nested_loop.h"

namespace eb {
namespace {

TEST(NestedLoop, WithoutAWaitItIsDeleteLater) {
    QPointer<QObject> o = new QObject;
    DeleteWhenUnwound(o);
    EXPECT_TRUE(o);  // not at once: the caller may still use it in this event
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(o);
}

TEST(NestedLoop, WhatIsDroppedInsideAWaitOutlivesEveryWaitOfTheHandler) {
    QPointer<QWidget> w = new QWidget;
    w->show();
    {
        TNestedLoop outer;
        {
            // A wait inside a wait (the status window inside the preview) drops the widget.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                DeleteWhenUnwound(w);
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            RunNestedLoop([&] { return loop.exec(); });
        }
        EXPECT_TRUE(w);
        EXPECT_FALSE(w->isVisible());  // off the screen at once
        EXPECT_EQ(NestedLoopDepth(), 1);
        RunNestedLoop([] { QCoreApplication::processEvents(); });
        EXPECT_TRUE(w);
    }
    EXPECT_EQ(NestedLoopDepth(), 0);
    EXPECT_EQ(ObjectsKeptForUnwinding(), 1);
    // The same handler starts another wait before it returns: still there inside it.
    RunNestedLoop([&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w);
    });
    // Back in the event loop with no wait running.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w);
    EXPECT_EQ(ObjectsKeptForUnwinding(), 0);
}

TEST(NestedLoop, AnObjectKeptTwiceOrTakenByItsParentGoesOnce) {
    auto* parent = new QObject;
    QPointer<QObject> child = new QObject(parent);
    QPointer<QObject> p = parent;
    {
        TNestedLoop wait;
        DeleteWhenUnwound(child);
        DeleteWhenUnwound(child);
        DeleteWhenUnwound(parent);
        EXPECT_EQ(ObjectsKeptForUnwinding(), 2);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(p);
    EXPECT_FALSE(child);
}

}  // namespace
}  // namespace eb
