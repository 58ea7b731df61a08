#pragma once

// The part every probe of the accessibility-bus checks shares: a fixed zone, locale and style,
// virtual time, books with two projects, and a command loop on standard input. A probe makes
// its windows between making this and calling exec(); atspi-session.sh drives it.
#include "app/views/components/KeyboardRules.h"
#include "export/HoursArchive.h"
#include "model/ModelHarness.h"
#include "model/StudioInvite.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace vok::testing {

class AtspiProbe {
public:
    // `name` is the program's name on the bus.
    AtspiProbe(int& argc, char** argv, const char* name)
        : m_app(argc, argv) {
        QApplication::setApplicationName(QLatin1String(name));
        QApplication::setStyle(QStringLiteral("Fusion"));
        useKeyboardRules();
        run(model->bootstrap());
        addProjects(*model, {facade, library});
    }
    ~AtspiProbe() {
        model.reset();
        VirtualTime::drain();
    }
    AtspiProbe(const AtspiProbe&) = delete;
    AtspiProbe& operator=(const AtspiProbe&) = delete;

    // Says "ready" once the windows are up, then runs `command` with each line of standard
    // input and answers "ready <line>". Quits after `seconds` at most: only a probe its check
    // left behind, so past the check's own limit, which a busy machine may need in full.
    int exec(std::function<void(const QString&)> command, int seconds) {
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QString pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                input.setEnabled(false);
                return;
            }
            pending += QString::fromUtf8(buffer, int(count));
            qsizetype end;
            while ((end = pending.indexOf(u'\n')) >= 0) {
                const QString line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (command)
                    command(line);
                std::printf("ready %s\n", qPrintable(line));
                std::fflush(stdout);
            }
        });
        std::puts("ready");
        std::fflush(stdout);
        QTimer::singleShot(seconds * 1000, &m_app, &QCoreApplication::quit);
        return QApplication::exec();
    }

    // What a ".vok" file holds: for "answer" an invitation to a studio folder made in
    // `folder`, otherwise an hours archive of one hour of Facade five days ago.
    QByteArray vokFileBytes(const QString& kind, const QDir& folder) const {
        if (kind == QLatin1String("answer")) {
            StudioInvite invite;
            invite.name = QStringLiteral("Atelier");
            invite.folderPath = folder.filePath(QStringLiteral("share"));
            invite.createdAt = time->now();
            QDir().mkpath(invite.folderPath);
            return invite.encoded();
        }
        const Instant at = time->now() - 5 * 86400;
        const TimeEntry entry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                              .machineName = QStringLiteral("Studio PC"),
                              .startedAt = at,
                              .endedAt = at + 3600,
                              .projectSerial = facade.serial,
                              .projectName = facade.name,
                              .clientName = facade.clientName,
                              .createdAt = at,
                              .updatedAt = at};
        return HoursArchive(QStringLiteral("Office"), QStringLiteral("Studio PC"), {facade},
                            {entry}, std::nullopt, time->now())
            .encoded();
    }

    const Project facade{.serial = QStringLiteral("P26014"),
                         .name = QStringLiteral("Facade"),
                         .clientName = QStringLiteral("Harbour Lofts")};
    const Project library{.serial = QStringLiteral("P26021"),
                          .name = QStringLiteral("Reading room"),
                          .clientName = QStringLiteral("City Library")};

private:
    static bool prepareProcess() {
        ::setenv("TZ", "Europe/Amsterdam", 1);
        ::setenv("VOK_NO_MOTION", "1", 1);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }

    // Before the application: the zone and the locale are read as it starts.
    bool m_prepared = prepareProcess();
    QApplication m_app;

public:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
};

} // namespace vok::testing
