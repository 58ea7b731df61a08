#include <QCoreApplication>
#include <QLocale>
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Days, weeks and midnights depend on the zone: every run starts from the same one.
    ::setenv("TZ", "Europe/Amsterdam", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VokTests"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
