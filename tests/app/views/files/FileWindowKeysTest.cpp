// The windows a ".vok" file opens (the answer to a studio invitation, the review of an hours
// archive and the word that the file could not be read), every place the focus stops in them, and
// Return, Space and Escape pressed there: a key on a button does what a click on it does, Return in
// a text field does what a click on the window's prominent button does, Space there only types,
// Escape leaves, storing nothing.
#include "app/views/components/KeyboardRules.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"
#include "app/views/files/VokFile.h"

#include "AdministrationRegistry.h"
#include "Settle.h"
#include "common/Printers.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace vok::testing {
namespace {

// One file opened afresh, on books of their own, in its window as the file manager opens it.
struct FileScene {
    EarlierJobsEnded ended;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<VokFile> window;
    int dismissed = 0;
    // The window shows before the file is read, and its screen changes under it.
    bool openedWhileRead = false;

    FileScene() {
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("home"), .name = QStringLiteral("Home")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("home"),
                                                         *computer.defaults);
        model = computer.makeModel();
        run(model->bootstrap());
    }
    ~FileScene() {
        window.reset();
        model.reset();
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile out(folder.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void open(const QString& name) {
        if (!openedWhileRead)
            model->receiveInvite(folder.filePath(name));
        ASSERT_TRUE(settle([&] {
            return openedWhileRead || model->pendingInvite() || model->inviteError() ||
                   (model->pendingArchive() && !model->isPlanningImport());
        }));
        window = std::make_unique<VokFile>(*model);
        QObject::connect(window.get(), &VokFile::dismissRequested, window.get(),
                         [this] { ++dismissed; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (openedWhileRead) {
            // As the desktop opens it: the window first, the file read into it.
            model->receiveInvite(folder.filePath(name));
            ASSERT_TRUE(settle([&] {
                return ((model->pendingInvite() || model->inviteError()) &&
                        qobject_cast<JoinStudio*>(window->screen())) ||
                       (model->pendingArchive() && !model->isPlanningImport() &&
                        qobject_cast<ImportHours*>(window->screen()));
            }));
            // The screens it showed before go, as they do once the event loop runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        settleWorkers();
        VirtualTime::drain();
    }
    // Until nothing the window started is still under way.
    void finish() {
        settleWorkers();
        VirtualTime::drain();
        settle([&] {
            const auto* answer = window ? qobject_cast<JoinStudio*>(window->screen()) : nullptr;
            const auto* review = window ? qobject_cast<ImportHours*>(window->screen()) : nullptr;
            return !(answer && answer->isJoining()) && !(review && review->isImporting()) &&
                   !model->isPlanningImport();
        });
        VirtualTime::drain();
    }
    // What the books hold of what the window changes, and whether it went away.
    QString outcome() const {
        QStringList books;
        for (const Administration& administration : model->administrations())
            books << administration.name;
        return books.join(u',') + QStringLiteral(" | ") + model->settings()->machineName() +
               QStringLiteral(" | ") + QString::number(model->store()->recentEntries(10).size()) +
               QStringLiteral(" sessions | ") +
               (dismissed > 0 ? QStringLiteral("left") : QStringLiteral("open"));
    }
};

struct FileCase {
    const char* name;
    // Writes the file, opens it and makes the change a press of the prominent button keeps.
    std::function<void(FileScene&)> open;
    // The window's prominent button, which Return in a text field presses.
    const char* prominent;
    // Where the focus is as it opens.
    const char* opensOn;
};

const Project kFileFacade{.serial = QStringLiteral("2026-014"),
                          .name = QStringLiteral("Facade"),
                          .clientName = QStringLiteral("Acme")};

const FileCase kFileWindows[] = {
    {"the answer to an invitation",
     [](FileScene& s) {
         StudioInvite invite;
         invite.name = QStringLiteral("Atelier");
         invite.folderPath = s.folder.filePath(QStringLiteral("share"));
         invite.volumeAddress = QStringLiteral("smb://nas/share");
         invite.createdAt = kWednesdayMorning;
         ASSERT_TRUE(QDir().mkpath(invite.folderPath));
         s.write(QStringLiteral("invite.vok"), invite.encoded());
         s.open(QStringLiteral("invite.vok"));
         auto* answer = qobject_cast<JoinStudio*>(s.window->screen());
         ASSERT_NE(answer, nullptr);
         s.time->advance(2);
         ASSERT_TRUE(settle([&] { return answer->folder().has_value(); }));
         VirtualTime::drain();
         s.window->findChild<QLineEdit*>(QStringLiteral("nameField"))
             ->setText(QStringLiteral("Bea Visser"));
     },
     "joinButton", "QLineEdit#nameField"},
    {"the review of an hours archive",
     [](FileScene& s) {
         const TimeEntry entry{.id = QStringLiteral("8C1F3A52-0D4B-4E0A-9B7E-2F5C6D7E8F90"),
                               .machineName = QStringLiteral("Studio PC"),
                               .startedAt = kWednesdayMorning - 7200,
                               .endedAt = kWednesdayMorning - 1800,
                               .projectSerial = kFileFacade.serial,
                               .projectName = kFileFacade.name,
                               .clientName = kFileFacade.clientName,
                               .createdAt = kWednesdayMorning - 7200,
                               .updatedAt = kWednesdayMorning - 7200};
         s.write(QStringLiteral("hours.vok"),
                 HoursArchive(QStringLiteral("Local"), QStringLiteral("Studio PC"), {kFileFacade},
                              {entry}, std::nullopt, kWednesdayMorning)
                     .encoded());
         s.open(QStringLiteral("hours.vok"));
         ASSERT_NE(qobject_cast<ImportHours*>(s.window->screen()), nullptr);
     },
     "addButton", "vok::GlassButton#addButton"},
    {"a file that could not be read",
     [](FileScene& s) {
         s.write(QStringLiteral("broken.vok"), "neither hours nor an invitation");
         s.open(QStringLiteral("broken.vok"));
         ASSERT_NE(qobject_cast<JoinStudio*>(s.window->screen()), nullptr);
         ASSERT_NE(s.window->findChild<QWidget*>(QStringLiteral("problem")), nullptr);
     },
     "closeButton", "vok::GlassButton#closeButton"},
};

QString describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("<none>");
    return QLatin1String(widget->metaObject()->className()) + u'#' + widget->objectName();
}

// A place the focus stops, as found in a window opened earlier.
struct FileStop {
    QString name;
    // The button's object name when it is one; empty otherwise.
    QString button;
    bool pressesOnReturn;
};

// Where the focus is as the window opens, then each place Tab moves it to.
QList<FileStop> focusStops(QWidget& window) {
    QList<FileStop> stops;
    for (int tabs = 0; tabs < 30; ++tabs) {
        QWidget* at = QApplication::focusWidget();
        if (!at || !window.isAncestorOf(at) ||
            std::any_of(stops.cbegin(), stops.cend(),
                        [&](const FileStop& stop) { return stop.name == describe(at); }))
            break;
        const auto* button = qobject_cast<QAbstractButton*>(at);
        stops.append(
            {describe(at), button ? button->objectName() : QString(), pressesOnReturn(at)});
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return stops;
}

QWidget* reach(QWidget& window, const QString& stop) {
    for (int tabs = 0; tabs < 30; ++tabs) {
        QWidget* at = QApplication::focusWidget();
        if (!at || !window.isAncestorOf(at))
            return nullptr;
        if (describe(at) == stop)
            return at;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return nullptr;
}

TEST(FileWindowKeys, EveryKeyAtEveryPlaceDoesWhatTheClickItStandsForDoes) {
    for (const FileCase& c : kFileWindows) {
        SCOPED_TRACE(c.name);
        QList<FileStop> stops;
        QString untouched;
        {
            FileScene s;
            c.open(s);
            untouched = s.outcome();
            stops = focusStops(*s.window);
        }
        // The word that a file could not be read has its button alone.
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_EQ(stops.first().name, QLatin1String(c.opensOn));
        // What a click on a button leads to, in a window opened afresh.
        std::map<QString, QString> clicks;
        const auto clicked = [&](const QString& button) {
            if (const auto known = clicks.find(button); known != clicks.end())
                return known->second;
            FileScene s;
            c.open(s);
            auto* pressed = s.window->findChild<QAbstractButton*>(button);
            EXPECT_NE(pressed, nullptr) << button.toStdString();
            if (pressed && pressed->isEnabled())
                QTest::mouseClick(pressed, Qt::LeftButton);
            s.finish();
            return clicks[button] = s.outcome();
        };
        const QString prominent = clicked(QLatin1String(c.prominent));
        ASSERT_NE(prominent, untouched) << "its prominent button changes nothing";
        const QString left =
            untouched.section(QStringLiteral(" | "), 0, -2) + QStringLiteral(" | left");

        for (const FileStop& stop : stops) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
                SCOPED_TRACE(
                    QString(QKeySequence(key).toString() + QStringLiteral(" on ") + stop.name)
                        .toStdString());
                QString expected;
                if (key == Qt::Key_Escape)
                    expected = left;
                else if (!stop.button.isEmpty() && (key == Qt::Key_Space || stop.pressesOnReturn))
                    expected = clicked(stop.button);
                else if (key == Qt::Key_Return)
                    expected = prominent;
                else
                    expected = untouched; // Space in a field types a blank
                FileScene s;
                c.open(s);
                QWidget* focus = reach(*s.window, stop.name);
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, key);
                s.finish();
                EXPECT_EQ(s.outcome(), expected);
            }
        }
        if (HasFailure())
            return;
    }
}

// Return, pressed as the window opens with nothing touched but the name, does what a click on
// its prominent button does, whether the window showed before the file was read or after.
TEST(FileWindowKeys, ReturnAsTheWindowOpensDoesWhatItsProminentButtonDoes) {
    for (const FileCase& c : kFileWindows) {
        for (const bool whileRead : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (whileRead ? ", opened while read" : ""));
            const auto outcome = [&](bool byReturn) -> QString {
                FileScene s;
                s.openedWhileRead = whileRead;
                c.open(s);
                // The key as the desktop sends it: to the window, which hands it to the part
                // that has its focus.
                QWidget* focus = s.window->focusWidget();
                const QString opensOn = describe(focus);
                if (byReturn) {
                    QTest::keyClick(s.window->windowHandle(), Qt::Key_Return);
                } else {
                    auto* button = s.window->findChild<QAbstractButton*>(c.prominent);
                    EXPECT_NE(button, nullptr);
                    if (button)
                        QTest::mouseClick(button, Qt::LeftButton);
                }
                s.finish();
                return s.outcome() +
                       (byReturn ? QStringLiteral(" (opened on ") + opensOn + u')' : QString());
            };
            const QString clicked = outcome(false);
            const QString wanted =
                clicked + QStringLiteral(" (opened on ") + QLatin1String(c.opensOn) + u')';
            EXPECT_EQ(outcome(true), wanted);
        }
    }
}

} // namespace
} // namespace vok::testing
