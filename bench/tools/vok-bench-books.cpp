// Fills a home folder's Vok books for the whole-process measurements: 100,000 sessions over
// 2,000 projects in the built-in administration, setup done, no update checks, and with
// --running one session still open (the program resumes it at start and ticks every second).
//   vok-bench-books <data folder> <settings file> [--running] [--sessions N]

#include "../BenchBooks.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vok;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        QTextStream(stderr)
            << "usage: vok-bench-books <data folder> <settings file> [--running] [--sessions N]\n";
        return 2;
    }
    const QString data = args[1];
    const QString settingsFile = args[2];
    const bool running = args.contains(QStringLiteral("--running"));
    const int given = args.indexOf(QStringLiteral("--sessions"));
    const int sessions = given > 0 && given + 1 < args.size() ? args[given + 1].toInt() : 100'000;
    bench::fillBooks(data, settingsFile, sessions, running);
    return 0;
}
