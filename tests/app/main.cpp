#include "Settle.h"
#include "app/model/SerialQueue.h"

#ifdef VOK_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QAnimationDriver>
#include <QLocale>
#include <gmock/gmock.h>

#include <cstdlib>

namespace {

// Animations move only when a test sets their time, never with the clock on the wall: on a
// loaded machine a run would otherwise go on by itself between a test's step and its check.
class StillAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return 0; }
};

} // namespace

int main(int argc, char** argv) {
    // Days, weeks and midnights depend on the zone: every run starts from the same one.
    ::setenv("TZ", "Europe/Amsterdam", 1);
    // Changes land at once; the tests of motion turn it on where they need it.
    ::setenv("VOK_NO_MOTION", "1", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
#ifdef VOK_TEST_GUI
    // Icons, fonts and menus: drawn offscreen, also when the tests are only listed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One look on every machine: the Fusion style.
    QApplication::setStyle(QStringLiteral("Fusion"));
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("VokTests"));
    StillAnimationDriver still;
    still.install();
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left on the workers (a network check, a hand-in) ends before the statics
    // it uses go; it may need this thread's events to end.
    vok::testing::settleWorkers();
    return result;
}
