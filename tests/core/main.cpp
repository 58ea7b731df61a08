#include <QCoreApplication>
#include <QLocale>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    // Tests pin their own locales and time zones; start from a known one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VokTests"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
