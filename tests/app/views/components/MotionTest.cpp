/*
 * Checks timed changes: plain values, group folds, widgets shown and hidden, scrolling, rolling
 * digits, cross-fades and fold boxes. A run belongs to an owner object and a string key, and the
 * tests hold it through the pointer the call returns or through runningAnimation. They set its
 * current time by hand instead of waiting, so a value part way can be checked at once. Layout
 * follows only after processEvents, and a finished run goes only after its deferred delete is
 * sent, so the order of these calls matters.
 */
#include "app/views/components/Motion.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <memory>

using namespace vok;

namespace {

// Turns motion on for one test and back off after it.
struct MotionOn {
    MotionOn() { Motion::setAllowed(true); }
    // The setting outlives the test, so it is switched off here even when an ASSERT returns early.
    // Left on, it would fail any later test that expects to start without motion.
    ~MotionOn() { Motion::setAllowed(false); }
};

} // namespace

TEST(MotionTest, WithoutMotionTheChangeLandsAtOnce) {
    ASSERT_FALSE(Motion::allowed()) << "tests start without motion";
    QObject owner;
    QList<double> steps;
    const auto step = [&](const QVariant& v) { steps.append(v.toDouble()); };
    // A null return means that no run was made. The step has by then been called once with the
    // target, so a caller needs no second path for motion being off.
    EXPECT_EQ(animate(&owner, "x", 0.0, 1.0, Motion::easeOut(0.12), step), nullptr);
    EXPECT_EQ(steps, QList<double>{1.0});

    // Two more cases make no run even with motion on: a motion of none, and a start that equals
    // its target (1.0 to 1.0). Each still calls the step once, which gives the two 1.0 entries.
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
    // The run is deleted once it ends, so it is held in a QPointer, which turns null at that
    // moment. A plain pointer would dangle at the last check.
    QPointer<QVariantAnimation> run =
        animate(&owner, "x", 0.0, 1.0, Motion::easeInOut(0.15),
                [&](const QVariant& v) { steps.append(v.toDouble()); });
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->duration(), 150);
    // 75 of 150 ms is half the time, and an ease in and out is symmetric, so the value is 0.5
    // there. The -1.0 is what animatedValue gives back when no run holds the key; it lies outside
    // 0 to 1, so it can't be mistaken for a run's value.
    run->setCurrentTime(75);
    EXPECT_DOUBLE_EQ(animatedValue(&owner, "x", -1.0).toDouble(), 0.5);
    // Reaching its duration ends the run. The key is free at once, so animatedValue falls back to
    // -1.0 although the run object still waits to be deleted.
    run->setCurrentTime(150);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_DOUBLE_EQ(steps.last(), 1.0);
    EXPECT_DOUBLE_EQ(animatedValue(&owner, "x", -1.0).toDouble(), -1.0);
    // No event loop runs here, so the waiting delete has to be sent by hand, and by its type: Qt
    // holds deferred deletes back from an ordinary pass made outside a loop.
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
    // Same owner and same key, so this run takes the place of the first. The caller passes the
    // start itself: 100 of 200 ms on a linear motion gives 0.5.
    QPointer<QVariantAnimation> second =
        animate(&owner, "x", midway, 0.0, Motion::linear(0.2), step);
    ASSERT_NE(second, nullptr);
    // The stopped run can still be asked for its state because no deferred delete has been sent
    // since it was replaced.
    EXPECT_NE(first->state(), QAbstractAnimation::Running);
    second->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(steps.last(), 0.0);
    // The stopped run never reports its own end.
    EXPECT_EQ(steps.count(1.0), 0);
    // Another key of the same owner runs on its own.
    QPointer<QVariantAnimation> other = animate(&owner, "y", 0.0, 1.0, Motion::linear(0.2), step);
    // A new run on "x" while "y" is under way: both are running afterwards, so a run replaces only
    // one with the same owner and the same key.
    QPointer<QVariantAnimation> third = animate(&owner, "x", 0.0, 1.0, Motion::linear(0.2), step);
    EXPECT_EQ(other->state(), QAbstractAnimation::Running);
    EXPECT_EQ(third->state(), QAbstractAnimation::Running);
}

TEST(MotionTest, AGroupFoldGoesOnFromWhereItIsAndAnotherGroupLandsItFirst) {
    MotionOn on;
    QObject owner;
    int moves = 0;
    QStringList landed;
    // The first callback is called as the opening moves, the second with the group once its fold
    // has landed. Both write to locals by reference, so those are declared before the fold and
    // outlive it.
    GroupFold fold(
        &owner, "fold", [&] { ++moves; },
        [&](const QVariant& group) { landed.append(group.toString()); });
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");

    // begin names the group and the end it goes to (false shuts it) and puts the opening at the
    // start; nothing moves until run is called. Shutting goes from 1.0 to 0.0, so 100 of 200 ms
    // leaves 0.5.
    fold.begin(a, false);
    EXPECT_TRUE(fold.isFolding(a));
    EXPECT_DOUBLE_EQ(fold.opening(), 1.0) << "a shutting group starts open";
    fold.run(Motion::linear(0.2));
    runningAnimation(&owner, "fold")->setCurrentTime(100);
    EXPECT_DOUBLE_EQ(fold.opening(), 0.5);
    EXPECT_GT(moves, 0);

    // Opened again midway: from where it is, in the same run's place.
    fold.begin(a, true);
    // The same group turned round keeps its 0.5 and now heads for 1.0. The shutting run that was
    // cut short reports no landing, so the list is still empty.
    fold.run(Motion::linear(0.2));
    EXPECT_DOUBLE_EQ(runningAnimation(&owner, "fold")->startValue().toDouble(), 0.5);
    EXPECT_TRUE(landed.isEmpty());

    // Another group lands the first at once and starts from its own end.
    fold.begin(b, true);
    // One fold holds one group at a time. Beginning "b" reports "a" as landed before "b" has run
    // at all, and the opening then drops to 0.0, where an opening group starts.
    EXPECT_EQ(landed, QStringList{a});
    EXPECT_FALSE(fold.isFolding(a));
    EXPECT_DOUBLE_EQ(fold.opening(), 0.0);
    fold.run(Motion::linear(0.2));
    runningAnimation(&owner, "fold")->setCurrentTime(200);
    EXPECT_EQ(landed, (QStringList{a, b}));
    EXPECT_FALSE(fold.isRunning());
    EXPECT_EQ(runningAnimation(&owner, "fold"), nullptr);

    // Without motion a fold lands as it starts.
    fold.begin(a, false);
    // With no motion, run calls the landed callback before it returns, so "a" is in the list a
    // second time without any time being set.
    fold.run(Motion::none());
    EXPECT_EQ(landed, (QStringList{a, b, a}));
    EXPECT_FALSE(fold.isRunning());
}

namespace {

// A shown window holding a label that comes and goes, with a neighbour under it.
struct Stage {
    // The labels are made without a parent; adding them to the layout makes them children of the
    // window, which then deletes them.
    QWidget window;
    QLabel* piece = new QLabel(QStringLiteral("Two lines\nof help"));
    QLabel* below = new QLabel(QStringLiteral("below"));
    Stage() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(piece);
        layout->addWidget(below);
        // The stretch takes the spare height, so the labels keep their natural heights and the
        // lower one moves up as the upper one shrinks.
        layout->addStretch(1);
        window.resize(200, 200);
        window.show();
        // The tests read heights and positions straight after construction, so the first layout
        // has to be done by then.
        QCoreApplication::processEvents();
    }
};

// Jumps a run to its end and then sends the deferred deletes, so the run is gone on return and a
// plain pointer to it must not be used again. The ASSERT leaves only this helper; the calling test
// goes on.
void finish(QVariantAnimation* run) {
    ASSERT_NE(run, nullptr);
    run->setCurrentTime(run->duration());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Nothing of a run is left on a widget at rest.
void expectAtRest(const QWidget* widget, bool shown) {
    // isHidden looks at the widget's own flag. isVisible would also be false whenever the window
    // is hidden, as it is in the off-screen test.
    EXPECT_EQ(!widget->isHidden(), shown);
    EXPECT_EQ(widget->graphicsEffect(), nullptr);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so a height cap left over from a fold fails
    // here. A widget with a fixed height can't be checked with this helper.
    EXPECT_EQ(widget->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(runningAnimation(widget, "reveal"), nullptr);
}

} // namespace

TEST(MotionTest, EachTransitionHidesAndShowsAndTheLaterChangeWins) {
    MotionOn on;
    for (const Transition transition : {Transition::fade, Transition::fold, Transition::scale}) {
        SCOPED_TRACE(int(transition));
        Stage stage;
        const int full = stage.piece->height();
        QPointer<QVariantAnimation> hiding =
            reveal(stage.piece, false, Motion::easeOut(0.18), transition);
        ASSERT_NE(hiding, nullptr);
        EXPECT_EQ(hiding->duration(), 180);
        // 90 of 180 ms. An ease out covers more than half its way in the first half of its time,
        // which is why a fold or a scale must be under half the full height below.
        hiding->setCurrentTime(90);
        // Half way it still shows, fading (and for a fold or a scale, shorter).
        EXPECT_FALSE(stage.piece->isHidden());
        EXPECT_NE(stage.piece->graphicsEffect(), nullptr);
        // isRevealed answers for the end that was asked for, not for what is on screen: the piece
        // still shows, yet already counts as hidden.
        EXPECT_FALSE(isRevealed(stage.piece));
        QCoreApplication::processEvents();
        if (transition == Transition::fade)
            EXPECT_EQ(stage.piece->height(), full);
        else
            EXPECT_LT(stage.piece->height(), full / 2);
        // Asking again for the same end lets the run go on.
        EXPECT_EQ(reveal(stage.piece, false, Motion::easeOut(0.18), transition), hiding);

        // Shown again half way: the later change wins and ends shown, as it was.
        QPointer<QVariantAnimation> showing =
            reveal(stage.piece, true, Motion::easeOut(0.18), transition);
        ASSERT_NE(showing, nullptr);
        EXPECT_NE(hiding->state(), QAbstractAnimation::Running);
        // A start strictly between 0 and 1 shows that the new run picks up where the hiding one
        // stopped, so the piece doesn't jump.
        EXPECT_GT(showing->startValue().toDouble(), 0.0);
        EXPECT_LT(showing->startValue().toDouble(), 1.0);
        finish(showing);
        expectAtRest(stage.piece, true);
        QCoreApplication::processEvents();
        EXPECT_EQ(stage.piece->height(), full);

        // Now the whole way from rest in both directions, to see that a finished hide leaves
        // nothing that spoils the next show.
        finish(reveal(stage.piece, false, Motion::easeOut(0.18), transition));
        expectAtRest(stage.piece, false);
        finish(reveal(stage.piece, true, Motion::easeOut(0.18), transition));
        expectAtRest(stage.piece, true);
    }
}

TEST(MotionTest, AFixedHeightFoldsAwayAndComesBack) {
    MotionOn on;
    Stage stage;
    // A fixed size sets the minimum as well as the maximum to 80 by 60, so the height can close
    // only if the minimum gives way too. Both must be back after hiding and showing.
    stage.piece->setFixedSize(80, 60);
    QCoreApplication::processEvents();
    const int belowAt = stage.below->y();
    QPointer<QVariantAnimation> run =
        reveal(stage.piece, false, Motion::easeOut(0.18), Transition::scale);
    run->setCurrentTime(90);
    QCoreApplication::processEvents();
    // Half the time on an ease out closes more than half of the 60 px, so the neighbour has risen
    // by more than 30.
    EXPECT_LT(stage.below->y(), belowAt - 30) << "the space closes as it goes";
    finish(run);
    finish(reveal(stage.piece, true, Motion::easeOut(0.18), Transition::scale));
    EXPECT_EQ(stage.piece->minimumSize(), QSize(80, 60));
    EXPECT_EQ(stage.piece->maximumSize(), QSize(80, 60));
    QCoreApplication::processEvents();
    EXPECT_EQ(stage.below->y(), belowAt);
}

TEST(MotionTest, OffScreenOrAtRestNothingRuns) {
    MotionOn on;
    Stage stage;
    // The piece is already shown, so there is nothing to run.
    EXPECT_EQ(reveal(stage.piece, true, Motion::easeOut(0.18), Transition::fold), nullptr);
    // With its window hidden nobody can see the piece, so hiding it lands at once although motion
    // is on.
    stage.window.hide();
    EXPECT_EQ(reveal(stage.piece, false, Motion::easeOut(0.18), Transition::fold), nullptr);
    expectAtRest(stage.piece, false);

    // Digits off screen change at once, without a run and so without a timer.
    QWidget hidden;
    CountingText clock(&hidden);
    // Two texts are needed: the first has nothing to roll from even on screen, so only the second
    // shows that being off screen stops the roll.
    clock.setText(QStringLiteral("0:05"));
    clock.setText(QStringLiteral("0:06"));
    EXPECT_EQ(runningAnimation(&hidden, "counting"), nullptr);
    EXPECT_EQ(clock.progress(), 1.0);
}

TEST(MotionTest, AScrollGlidesAndALaterTargetWins) {
    MotionOn on;
    QScrollArea area;
    auto* tall = new QWidget;
    // 2000 px of content in a 200 px area gives the bar a range well beyond 600; a shorter one
    // would clamp the target.
    tall->setMinimumHeight(2000);
    area.setWidget(tall);
    area.resize(200, 200);
    area.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = area.verticalScrollBar();
    QPointer<QVariantAnimation> first = scrollTo(bar, 600, Motion::easeOut(0.15));
    ASSERT_NE(first, nullptr);
    first->setCurrentTime(75);
    const int midway = bar->value();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 600);
    QPointer<QVariantAnimation> second = scrollTo(bar, 100, Motion::easeOut(0.15));
    // The second glide starts from the bar's present value, neither from 0 nor from the first
    // target.
    EXPECT_EQ(second->startValue().toInt(), midway);
    finish(second);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(runningAnimation(bar, "scroll"), nullptr);
}

TEST(MotionTest, DigitsRollIntoPlaceAndTheLatestTextWins) {
    MotionOn on;
    QWidget face;
    face.resize(120, 40);
    face.show();
    CountingText clock(&face);
    clock.setText(QStringLiteral("0:05"));
    EXPECT_EQ(runningAnimation(&face, "counting"), nullptr) << "the first text just shows";
    clock.setText(QStringLiteral("0:06"));
    QPointer<QVariantAnimation> roll = runningAnimation(&face, "counting");
    ASSERT_NE(roll, nullptr);
    roll->setCurrentTime(roll->duration() / 2);
    EXPECT_GT(clock.progress(), 0.0);
    EXPECT_LT(clock.progress(), 1.0);
    // Half way the text still draws, the digits that stay in place.
    QImage picture(face.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the picture is compared.
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        clock.draw(painter, picture.rect(), Qt::AlignCenter);
    }
    // This only shows that something was drawn, not which digits.
    EXPECT_NE(picture, [&] {
        QImage blank(face.size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        return blank;
    }());
    clock.setText(QStringLiteral("0:07"));
    EXPECT_NE(roll->state(), QAbstractAnimation::Running) << "the earlier roll stopped";
    finish(runningAnimation(&face, "counting"));
    EXPECT_EQ(clock.text(), QStringLiteral("0:07"));
    EXPECT_EQ(clock.progress(), 1.0);
}

TEST(MotionTest, ACrossFadeLeavesOneFadingPictureAndNoneAtTheEnd) {
    MotionOn on;
    Stage stage;
    // Finds the fading pictures by object name, at any depth under the window.
    const auto snapshots = [&] {
        return stage.window.findChildren<QWidget*>(QStringLiteral("_vok_snapshot")).size();
    };
    QPointer<QVariantAnimation> first = crossFade(&stage.window, Motion::easeInOut(0.15));
    ASSERT_NE(first, nullptr);
    first->setCurrentTime(75);
    EXPECT_EQ(snapshots(), 1);
    QPointer<QVariantAnimation> second = crossFade(&stage.window, Motion::easeInOut(0.15));
    // No events have been processed since the second fade began, so the first picture must leave
    // the window's children at once and not wait for a deferred delete.
    EXPECT_EQ(snapshots(), 1);
    finish(second);
    EXPECT_EQ(snapshots(), 0);
}

namespace {

// A shown window holding a two-line text in a fold box, with a neighbour under it.
struct FoldStage {
    QWidget window;
    QLabel* piece = new QLabel(QStringLiteral("Two lines\nof help"));
    // Members are built in the order they are declared, so the box has to come after the piece it
    // takes.
    FoldBox* box = new FoldBox(piece);
    QLabel* below = new QLabel(QStringLiteral("below"));
    FoldStage() {
        auto* layout = new QVBoxLayout(&window);
        // Only the box goes into the layout, so its height, not the text's, decides where the
        // neighbour sits.
        layout->addWidget(box);
        layout->addWidget(below);
        layout->addStretch(1);
        window.resize(200, 200);
        window.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(MotionTest, AFoldClipsItsContentAtItsNaturalSize) {
    MotionOn on;
    for (const Transition transition : {Transition::fold, Transition::scale}) {
        SCOPED_TRACE(int(transition));
        FoldStage stage;
        const QRect rest = stage.piece->geometry();
        const int belowAt = stage.below->y();
        QPointer<QVariantAnimation> hiding =
            reveal(stage.piece, false, Motion::easeOut(0.18), transition);
        ASSERT_NE(hiding, nullptr);
        // A third of the 180 ms: far enough for the box to be shorter, early enough for it to be
        // still open.
        hiding->setCurrentTime(60);
        QCoreApplication::processEvents();
        // The box is part way; the content keeps its size, cut off by the box.
        EXPECT_GT(stage.box->height(), 0);
        EXPECT_LT(stage.box->height(), rest.height());
        EXPECT_EQ(stage.piece->size(), rest.size());
        // The height limit is put on the box and not on the content, so the text is never squeezed
        // or laid out anew.
        EXPECT_EQ(stage.piece->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_LT(stage.below->y(), belowAt) << "the space closes as it goes";
        if (transition == Transition::fold)
            EXPECT_EQ(stage.piece->y(), 0) << "a fold keeps the top in place";
        else
            EXPECT_NEAR(stage.piece->geometry().center().y(), stage.box->rect().center().y(), 1)
                << "a scale keeps the centre in place";

        // Shown again half way: the later change wins, from where the box is.
        const int partway = stage.box->height();
        QPointer<QVariantAnimation> showing =
            reveal(stage.piece, true, Motion::easeOut(0.18), transition);
        ASSERT_NE(showing, nullptr);
        EXPECT_NE(hiding->state(), QAbstractAnimation::Running);
        // One of 180 ms moves the box hardly at all, so its height must match the one before the
        // turn to within 2 px.
        showing->setCurrentTime(1);
        QCoreApplication::processEvents();
        EXPECT_NEAR(stage.box->height(), partway, 2);
        finish(showing);
        QCoreApplication::processEvents();
        expectAtRest(stage.piece, true);
        EXPECT_EQ(stage.box->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_EQ(stage.piece->geometry(), rest);
        EXPECT_EQ(stage.below->y(), belowAt);

        // Folded away the box goes with its content, and comes back with it.
        finish(reveal(stage.piece, false, Motion::easeOut(0.18), transition));
        QCoreApplication::processEvents();
        expectAtRest(stage.piece, false);
        EXPECT_TRUE(stage.box->isHidden());
        // A hidden box takes no room in the layout, so the neighbour moves up to where the box
        // began.
        EXPECT_EQ(stage.below->y(), stage.box->y());
        QPointer<QVariantAnimation> back =
            reveal(stage.piece, true, Motion::easeOut(0.18), transition);
        // Here only the box is hidden while its window shows, unlike the off-screen test, so a run
        // is due.
        ASSERT_NE(back, nullptr) << "a hidden box still unfolds on screen";
        back->setCurrentTime(60);
        QCoreApplication::processEvents();
        EXPECT_FALSE(stage.box->isHidden());
        EXPECT_LT(stage.box->height(), rest.height());
        EXPECT_EQ(stage.piece->size(), rest.size());
        finish(back);
        QCoreApplication::processEvents();
        EXPECT_EQ(stage.piece->geometry(), rest);
    }
}

TEST(MotionTest, AFoldBoxTakesItsContentsPlaceAtRest) {
    // The same text laid out bare and in a box lands in the same place, and so does what
    // follows it; a content hidden before it is boxed keeps its box hidden.
    FoldStage boxed;
    // Both windows have the same size and layout, so positions can be compared directly. The
    // pieces are compared by size alone, since the boxed one is placed relative to its box.
    Stage bare;
    EXPECT_EQ(boxed.box->geometry(), bare.piece->geometry());
    EXPECT_EQ(boxed.piece->size(), bare.piece->size());
    EXPECT_EQ(boxed.below->geometry(), bare.below->geometry());

    auto* hidden = new QLabel(QStringLiteral("hidden"));
    hidden->hide();
    auto* box = new FoldBox(hidden, &boxed.window);
    EXPECT_TRUE(box->isHidden());
    // A plain show on the content, with no reveal, is enough to bring the box back.
    hidden->show();
    EXPECT_FALSE(box->isHidden());
}
