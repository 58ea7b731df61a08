// The panel under a hand: pointer paths played over the real panel, frame by frame on the
// animation clock. The rules: with the pointer over the panel's controls nothing starts to move
// (a motion starts only under a pointer resting on the readout, or once the pointer left the
// panel), the details card unfolds only once the pointer rested on the readout, and the panel
// always opens with the card folded.

#include "Fixtures.h"
#include "app/views/components/Motion.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/SessionReadouts.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vok {
namespace {

using testing::addProjects;
using testing::run;
using testing::VirtualTime;

// One frame of a 60 Hz screen.
constexpr int kFrameMs = 16;

// What the pointer may click: a button, a text field, or one row of a list.
using Control = std::pair<const QObject*, int>;

std::optional<Control> controlAt(const QWidget& panel, QPoint at) {
    for (QWidget* widget = panel.childAt(at); widget && widget != &panel;
         widget = widget->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            return Control(view, view->indexAt(view->viewport()->mapFrom(&panel, at)).row());
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget))
            return Control(widget, -1);
    }
    return std::nullopt;
}

// Where every control shown on the panel lies, in the panel's coordinates.
std::map<Control, QRect> controlPlaces(const QWidget& panel) {
    std::map<Control, QRect> places;
    const auto shown = [&panel](const QWidget* widget) { return widget->isVisibleTo(&panel); };
    const auto inPanel = [&panel](const QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(&panel, rect.topLeft()), rect.size());
    };
    for (const QAbstractButton* button : panel.findChildren<QAbstractButton*>())
        if (shown(button))
            places[{button, -1}] = inPanel(button, button->rect());
    for (const QLineEdit* field : panel.findChildren<QLineEdit*>())
        if (shown(field))
            places[{field, -1}] = inPanel(field, field->rect());
    for (const QAbstractItemView* view : panel.findChildren<QAbstractItemView*>()) {
        if (!shown(view) || !view->model())
            continue;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            places[{view, row}] =
                inPanel(view->viewport(), view->visualRect(view->model()->index(row, 0)));
    }
    return places;
}

// A hand on the mouse over the panel's window: one motion event a frame while it moves, the
// animation clock moving on a frame at a time, and the rules checked at every frame.
class Hand {
public:
    explicit Hand(TrackerPopover& panel)
        : m_panel(panel) {}

    // Glides to `to` (in the panel's coordinates; off the panel is off its window) at `speed`
    // pixels a second.
    void glide(QPointF to, double speed) {
        const QPointF from = m_at;
        const double distance = std::hypot(to.x() - from.x(), to.y() - from.y());
        const int frames = std::max(1, int(std::ceil(distance / speed * 1000.0 / kFrameMs)));
        for (int i = 1; i <= frames; ++i)
            frame(from + (to - from) * (double(i) / frames));
    }
    void rest(int milliseconds) {
        for (int ms = 0; ms < milliseconds; ms += kFrameMs) {
            // With nothing on its way (no wait, no motion) a still pointer changes nothing:
            // the frames only pass.
            if (m_inside && !m_moved && !anyRunning()) {
                m_ms += kFrameMs;
                m_trail.push_back(m_at.toPoint());
                if (m_trail.size() > 64)
                    m_trail.pop_front();
                continue;
            }
            frame(m_at);
        }
    }
    // Starts off the panel (where the tray item is) without crossing anything.
    void startAt(QPointF at) {
        m_at = at;
        m_inside = false;
        m_trail.clear();
        m_moved = false;
        m_places = controlPlaces(m_panel);
        m_detailsShown = m_panel.state().showsDetails();
    }
    QPoint at() const { return m_at.toPoint(); }
    void click() {
        QTest::mouseClick(m_panel.windowHandle(), Qt::LeftButton, {}, at());
        VirtualTime::drain();
    }

    // What broke the rules, frame by frame.
    std::vector<std::string> faults;

private:
    void frame(QPointF to) {
        // A motion already under way (begun while the pointer was elsewhere) may end.
        const bool underWay = m_moved || folding();
        QWindow* window = m_panel.windowHandle();
        const QPoint point = to.toPoint();
        const bool inside = m_panel.rect().contains(point);
        if (inside && !m_inside)
            QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(
                window, to, m_panel.mapToGlobal(to));
        if (inside && (point != m_at.toPoint() || !m_inside))
            QTest::mouseMove(window, point);
        if (!inside && m_inside)
            QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(
                window);
        m_inside = inside;
        m_at = to;
        m_trail.push_back(point);
        if (m_trail.size() > 64)
            m_trail.pop_front();

        const std::optional<Control> under = inside ? controlAt(m_panel, point) : std::nullopt;
        const bool onReadout =
            inside && readout().rect().contains(readout().mapFrom(&m_panel, point));
        advanceAnimations();
        m_ms += kFrameMs;
        settleLayouts(&m_panel);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();

        // Only the pointer resting on the readout, or gone from the panel, starts a motion.
        const std::map<Control, QRect> places = controlPlaces(m_panel);
        const bool moved = places != m_places;
        if (inside && !onReadout && moved && !underWay)
            fault(QStringLiteral("the controls moved with the pointer on %1")
                      .arg(under ? name(*under) : QStringLiteral("the panel")));
        m_moved = moved;
        m_places = places;

        const bool detailsShown = m_panel.state().showsDetails();
        if (detailsShown && !m_detailsShown && !restedOnTheReadout())
            fault(QStringLiteral("the details unfolded under a pointer that did not rest"));
        m_detailsShown = detailsShown;
    }

    // The pointer stayed within the rest radius for the dwell, over the readout.
    bool restedOnTheReadout() const {
        const int frames = int(RunningReadout::dwellSeconds * 1000) / kFrameMs;
        if (int(m_trail.size()) < frames)
            return false;
        const QPoint now = m_trail.back();
        for (auto it = m_trail.end() - frames; it != m_trail.end(); ++it)
            if (qAbs(it->x() - now.x()) > 2 * RunningReadout::restRadius ||
                qAbs(it->y() - now.y()) > 2 * RunningReadout::restRadius)
                return false;
        return readout().rect().contains(readout().mapFrom(&m_panel, now));
    }

    const QWidget& readout() const {
        return *m_panel.findChild<QWidget*>(QStringLiteral("readout"));
    }

    bool anyRunning() const {
        const QList<QAbstractAnimation*> animations = m_panel.findChildren<QAbstractAnimation*>();
        return std::any_of(animations.cbegin(), animations.cend(), [](QAbstractAnimation* a) {
            return a->state() == QAbstractAnimation::Running;
        });
    }

    // Whether a part of the panel is on its way in or out.
    bool folding() const {
        for (const QWidget* widget : m_panel.findChildren<QWidget*>())
            if (runningAnimation(widget, "reveal"))
                return true;
        return false;
    }

    void advanceAnimations() {
        QList<QPointer<QAbstractAnimation>> running;
        for (QAbstractAnimation* animation : m_panel.findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                running.append(animation);
        for (const QPointer<QAbstractAnimation>& animation : running)
            if (animation && animation->state() == QAbstractAnimation::Running)
                animation->setCurrentTime(
                    std::min(animation->currentTime() + kFrameMs, animation->totalDuration()));
    }

    QString name(const Control& control) const {
        QString text = control.first->objectName();
        if (control.second >= 0)
            text += QStringLiteral(" row %1").arg(control.second);
        return text;
    }

    void fault(const QString& what) {
        faults.push_back(QStringLiteral("at %1 ms, pointer at %2,%3: %4")
                             .arg(m_ms)
                             .arg(m_at.x())
                             .arg(m_at.y())
                             .arg(what)
                             .toStdString());
    }

    TrackerPopover& m_panel;
    QPointF m_at;
    bool m_inside = false;
    int m_ms = 0;
    std::deque<QPoint> m_trail;
    std::map<Control, QRect> m_places;
    bool m_moved = false;
    bool m_detailsShown = false;
};

// The whole panel on a running session with a note and a task, so the card has three lines,
// and enough projects for a full list.
class PanelUnderAHand : public testing::ModelTest {
protected:
    void SetUp() override {
        run(model->bootstrap());
        QList<Project> projects;
        for (int i = 1; i <= 8; ++i)
            projects.append(
                Project{.serial = QStringLiteral("P260%1").arg(i, 2, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i),
                        .updatedAt = testing::kWednesdayMorning,
                        .createdAt = testing::kWednesdayMorning});
        addProjects(*model, projects);
        run(model->saveTaskList(true, {QStringLiteral("Design")}));
        model->setPendingTask(QStringLiteral("Design"));
        model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
        run(model->start(projects.first()));
        panel.reset(assemblePanel(*model));
        Motion::setAllowed(true);
        open();
    }
    void TearDown() override {
        Motion::setAllowed(false);
        panel.reset();
    }

    // Opens the panel as the tray item does.
    void open() {
        panel->show();
        panel->shown();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        VirtualTime::drain();
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
    }
    void close() {
        panel->hide();
        VirtualTime::drain();
    }

    QWidget* part(const char* name) const {
        return panel->findChild<QWidget*>(QLatin1String(name));
    }
    QPoint middleOf(const char* name) const {
        QWidget* widget = part(name);
        return widget->mapTo(panel.get(), widget->rect().center());
    }
    // Above the panel's top edge, where the tray item is.
    QPointF tray(int x) const { return QPointF(x, -30); }

    std::unique_ptr<TrackerPopover> panel;
};

std::string joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}

// A slow hand from the tray to Pause (2 of 2 missed it): the card stays folded on the way,
// Pause is where the hand aimed, and the click pauses.
TEST_F(PanelUnderAHand, ASlowApproachFromTheTrayPausesTheSession) {
    for (const double speed : {150.0, 200.0}) {
        SCOPED_TRACE(speed);
        const QPoint pause = middleOf("pauseButton");
        Hand hand(*panel);
        hand.startAt(tray(pause.x()));
        hand.glide(pause, speed);
        EXPECT_FALSE(panel->state().showsDetails());
        EXPECT_EQ(middleOf("pauseButton"), pause);
        hand.click();
        EXPECT_TRUE(model->tracker()->isPaused());
        EXPECT_EQ(hand.faults, std::vector<std::string>()) << joined(hand.faults);
        model->resumeSession();
        close();
        open();
    }
}

// The card unfolds once the pointer rests on the readout, and stays while the pointer goes on
// to the list (the list does not move); it folds once the pointer left the panel, and the next
// opening starts folded.
TEST_F(PanelUnderAHand, TheCardUnfoldsOnlyUnderARestingPointerAndOpensFolded) {
    Hand hand(*panel);
    const QPoint clock = middleOf("elapsedTime");
    hand.startAt(tray(clock.x()));
    hand.glide(clock, 800);
    hand.rest(int(RunningReadout::dwellSeconds * 1000) - 3 * kFrameMs);
    EXPECT_FALSE(panel->state().showsDetails()) << "before the dwell";
    hand.rest(6 * kFrameMs);
    EXPECT_TRUE(panel->state().showsDetails()) << "once the pointer rested";
    hand.rest(300);
    const QPoint row = middleOf("projectList") + QPoint(0, -30);
    hand.glide(row, 600);
    hand.rest(500);
    EXPECT_TRUE(panel->state().showsDetails()) << "with the pointer on the list";
    EXPECT_EQ(hand.faults, std::vector<std::string>()) << joined(hand.faults);

    hand.glide(QPointF(row.x(), panel->height() + 40), 600);
    EXPECT_FALSE(panel->state().showsDetails()) << "once the pointer left the panel";

    // Closed with the card open: the next opening shows it folded.
    hand.glide(clock, 800);
    hand.rest(700);
    ASSERT_TRUE(panel->state().showsDetails());
    close();
    open();
    EXPECT_FALSE(panel->state().showsDetails()) << "at the next opening";
}

// The card was open when the panel last closed (closed by a key, the pointer elsewhere): the
// panel opens with it folded, and a quick pass from the tray to the list leaves the list still.
TEST_F(PanelUnderAHand, AfterTheCardWasOpenAQuickPassFromTheTrayLeavesTheListStill) {
    Motion::setAllowed(false);
    panel->state().setShowsDetails(true);
    Motion::setAllowed(true);
    VirtualTime::drain();
    close();
    open();
    EXPECT_FALSE(panel->state().showsDetails()) << "at the next opening";

    Hand hand(*panel);
    const QPoint row = middleOf("projectList");
    hand.startAt(tray(row.x()));
    const auto list = [this] {
        return QRect(part("projectList")->mapTo(panel.get(), QPoint()),
                     part("projectList")->size());
    };
    const QRect before = list();
    hand.glide(row, 2500);
    hand.rest(1000);
    EXPECT_EQ(list(), before);
    EXPECT_EQ(hand.faults, std::vector<std::string>()) << joined(hand.faults);
}

// Random paths of any speed, with rests anywhere, on and off the panel: the rules hold at
// every frame.
TEST_F(PanelUnderAHand, TheRulesHoldOnRandomPaths) {
    // From a slow, careful hand to a flick.
    const double speeds[] = {90, 150, 200, 350, 700, 1400, 2500};
    QRandomGenerator random(149);
    for (int path = 0; path < 6; ++path) {
        SCOPED_TRACE(path);
        Hand hand(*panel);
        hand.startAt(tray(random.bounded(panel->width())));
        for (int leg = 0; leg < 5; ++leg) {
            // Mostly on the panel, now and then off it.
            const QPointF to(random.bounded(-20, panel->width() + 20),
                             random.bounded(-20, panel->height() + 20));
            hand.glide(to, speeds[random.bounded(int(std::size(speeds)))]);
            hand.rest(random.bounded(3) == 0 ? 0 : random.bounded(900));
        }
        EXPECT_EQ(hand.faults, std::vector<std::string>()) << joined(hand.faults);
        close();
        open();
        EXPECT_FALSE(panel->state().showsDetails()) << "at the next opening";
    }
}

} // namespace
} // namespace vok
