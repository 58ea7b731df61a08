#include <QCoreApplication>
#include <QLocale>
#include <QThreadPool>
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Days, weeks and midnights depend on the zone: every run starts from the same one.
    ::setenv("TZ", "Europe/Amsterdam", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VokTests"));
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left on the workers (a network check, say) may need this thread's events
    // to end; waiting for it without them would never return.
    while (!QThreadPool::globalInstance()->waitForDone(10))
        QCoreApplication::processEvents();
    return result;
}
