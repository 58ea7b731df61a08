#include "app/views/components/Motion.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <memory>

using namespace vok;

namespace {

// Turns motion on for one test and back off after it.
struct MotionOn {
    MotionOn() { Motion::setAllowed(true); }
    ~MotionOn() { Motion::setAllowed(false); }
};

} // namespace

TEST(MotionTest, WithoutMotionTheChangeLandsAtOnce) {
    ASSERT_FALSE(Motion::allowed()) << "tests start without motion";
    QObject owner;
    QList<double> steps;
    const auto step = [&](const QVariant& v) { steps.append(v.toDouble()); };
    EXPECT_EQ(animate(&owner, "x", 0.0, 1.0, Motion::easeOut(0.12), step), nullptr);
    EXPECT_EQ(steps, QList<double>{1.0});

    MotionOn on;
    steps.clear();
    EXPECT_EQ(animate(&owner, "x", 0.0, 1.0, Motion::none(), step), nullptr);
    EXPECT_EQ(animate(&owner, "x", 1.0, 1.0, Motion::easeOut(0.12), step), nullptr);
    EXPECT_EQ(steps, (QList<double>{1.0, 1.0}));
}

TEST(MotionTest, ARunEndsOnItsTargetAndLeavesNothingRunning) {
    MotionOn on;
    QObject owner;
    QList<double> steps;
    QPointer<QVariantAnimation> run =
        animate(&owner, "x", 0.0, 1.0, Motion::easeInOut(0.15),
                [&](const QVariant& v) { steps.append(v.toDouble()); });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->duration(), 150);
    run->setCurrentTime(75);
    EXPECT_DOUBLE_EQ(animatedValue(&owner, "x", -1.0).toDouble(), 0.5);
    run->setCurrentTime(150);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_DOUBLE_EQ(steps.last(), 1.0);
    EXPECT_DOUBLE_EQ(animatedValue(&owner, "x", -1.0).toDouble(), -1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run.isNull()) << "a finished run is gone, with its timer";
}

TEST(MotionTest, ALaterChangeDuringARunWins) {
    MotionOn on;
    QObject owner;
    QList<double> steps;
    const auto step = [&](const QVariant& v) { steps.append(v.toDouble()); };
    QPointer<QVariantAnimation> first = animate(&owner, "x", 0.0, 1.0, Motion::linear(0.2), step);
    first->setCurrentTime(100);
    const double midway = animatedValue(&owner, "x", 0.0).toDouble();
    EXPECT_DOUBLE_EQ(midway, 0.5);
    QPointer<QVariantAnimation> second =
        animate(&owner, "x", midway, 0.0, Motion::linear(0.2), step);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->state(), QAbstractAnimation::Running);
    second->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(steps.last(), 0.0);
    // The stopped run never reports its own end.
    EXPECT_EQ(steps.count(1.0), 0);
    // Another key of the same owner runs on its own.
    QPointer<QVariantAnimation> other = animate(&owner, "y", 0.0, 1.0, Motion::linear(0.2), step);
    QPointer<QVariantAnimation> third = animate(&owner, "x", 0.0, 1.0, Motion::linear(0.2), step);
    EXPECT_EQ(other->state(), QAbstractAnimation::Running);
    EXPECT_EQ(third->state(), QAbstractAnimation::Running);
}
