// Every sheet and dialogue of the program, every place the focus stops in it, and Return, Space
// and Escape pressed there: one rule says which action runs, and the books hold only what that
// action wrote. Return and Space press the focused button, Return elsewhere presses the sheet's
// default button (a note's box takes it as a new line), Escape cancels.
#include "app/views/components/KeyboardRules.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/ProjectSettings.h"
#include "app/views/settings/StudioSettings.h"

#include "../components/AccessibleTree.h"
#include "../components/FocusRing.h"
#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "Fixtures.h"
#include "Settle.h"
#include "app/views/components/Palette.h"
#include "common/Printers.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gmock/gmock.h>

#include <map>

namespace vok::testing {
namespace {

// One sheet opened as a person opens it, on books of its own, with a change made in it.
struct SheetScene {
    EarlierJobsEnded ended;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> screen;
    QPointer<QDialog> sheet;
    // What the books hold of what the sheet changes, read afresh.
    std::function<QString()> stored;
    // The session the sheet edits, where it edits one.
    QString id;
    int edits = 0;

    // A text no earlier opening typed: every Save writes something new.
    QString another(const QString& stem) { return stem + QString::number(26100 + ++edits); }

    ~SheetScene() {
        screen.reset();
        model.reset();
    }
    void makeModel(const QList<Administration>& list, const QString& open) {
        AdministrationRegistry::saveAdministrations(list, *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(open, *computer.defaults);
        model = computer.makeModel();
        run(model->bootstrap());
    }
    void show(std::unique_ptr<QWidget> shown) {
        screen = std::move(shown);
        screen->resize(965, 760);
        screen->show();
        VirtualTime::drain();
    }
    // The sheet the screen opened; made the active window, as a new sheet is.
    void takeSheet() {
        for (QDialog* dialog : screen->findChildren<QDialog*>())
            if (dialog->isVisible())
                sheet = dialog;
        ASSERT_NE(sheet, nullptr);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        settleWorkers();
        VirtualTime::drain();
    }
};

const Administration kLocalBooks{.id = QStringLiteral("default"), .name = QStringLiteral("Local")};
const Administration kMarrowbyBooks{.id = QStringLiteral("marrowby"),
                                    .name = QStringLiteral("Marrowby")};

QString administrationNames(const AppModel& model) {
    QStringList names;
    for (const Administration& administration : model.administrations())
        names << administration.name;
    return names.join(u',');
}

QString projectsStored(AppModel& model) {
    QStringList names;
    for (const Project& project : model.store()->projects(true))
        names << project.serial + u':' + project.name + (project.isActive ? "" : " (archived)");
    return names.join(u',');
}

template <typename T = QWidget>
T* named(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

struct SheetCase {
    const char* name;
    // The source, under src/app, that makes it: the scan below finds every sheet there.
    const char* madeIn;
    // The button whose press writes; none for a sheet that only tells.
    const char* commits;
    // The books and the screen the sheet opens over.
    std::function<void(SheetScene&)> setUp;
    // Opens the sheet as the screen does, makes a change in it, and says what to read.
    std::function<void(SheetScene&)> open;
};

const SheetCase kSheets[] = {
    {"the session editor", "views/history/EntryEditor.h", "saveButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         run(s.model->saveTaskList(true, {QStringLiteral("Design")}));
         TimeEntry entry = saveSession(*s.model, kFacade, kWednesdayMorning - 86400, 3600);
         entry.pausedSeconds = 300;
         s.model->store()->save(entry);
         s.id = entry.id;
         s.show(std::make_unique<QWidget>());
     },
     [](SheetScene& s) {
         openEntryEditor(*s.model, *s.model->store()->entry(s.id), s.screen.get());
         s.takeSheet();
         named<QTextEdit>(*s.sheet, "noteField")->setPlainText(s.another(QStringLiteral("Lamps")));
         s.stored = [&s] {
             const std::optional<TimeEntry> now = s.model->store()->entry(s.id);
             return now ? now->note : QStringLiteral("<gone>");
         };
     }},
    {"the new-project sheet", "views/settings/NewProjectSheet.h", "addButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         s.show(std::make_unique<ProjectSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<ProjectSettings&>(*s.screen).addProject();
         s.takeSheet();
         named<QLineEdit>(*s.sheet, "numberField")->setText(s.another(QStringLiteral("P")));
         named<QLineEdit>(*s.sheet, "clientField")->setText(QStringLiteral("Dock"));
         named<QLineEdit>(*s.sheet, "nameField")->setText(QStringLiteral("Crane"));
         settleWorkers();
         VirtualTime::drain();
         s.stored = [&s] { return projectsStored(*s.model); };
     }},
    {"the project editor", "views/components/ProjectEditor.h", "saveButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         s.show(std::make_unique<ProjectSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<ProjectSettings&>(*s.screen).edit(*s.model->project(kFacade.serial));
         s.takeSheet();
         named<QLineEdit>(*s.sheet, "nameField")->setText(s.another(QStringLiteral("Facade ")));
         s.stored = [&s] { return projectsStored(*s.model); };
     }},
    {"the administration editor", "views/settings/AdministrationEditor.h", "saveButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks, kMarrowbyBooks}, kLocalBooks.id);
         s.show(std::make_unique<AdministrationSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<AdministrationSettings&>(*s.screen).edit(s.model->administrations().last());
         s.takeSheet();
         named<QLineEdit>(*s.sheet, "nameField")->setText(s.another(QStringLiteral("Marrowby ")));
         s.stored = [&s] { return administrationNames(*s.model); };
     }},
    {"the emptying sheet", "views/settings/EmptyingSheet.h", "emptyButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks, kMarrowbyBooks}, kMarrowbyBooks.id);
         addProjects(*s.model, {kFacade});
         saveSession(*s.model, kFacade, kWednesdayMorning - 7200, 3600);
         s.show(std::make_unique<AdministrationSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<AdministrationSettings&>(*s.screen).clear(kMarrowbyBooks);
         s.takeSheet();
         named<QLineEdit>(*s.sheet, "confirmationField")->setText(QStringLiteral("Marrowby"));
         s.stored = [&s] { return QString::number(s.model->store()->recentEntries(10).size()); };
     }},
    {"the question before books leave the list", "views/settings/AdministrationSettings.cpp",
     "removeButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks, kMarrowbyBooks}, kLocalBooks.id);
         s.show(std::make_unique<AdministrationSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<AdministrationSettings&>(*s.screen).remove(kMarrowbyBooks);
         s.takeSheet();
         s.stored = [&s] { return administrationNames(*s.model); };
     }},
    {"the question before a card's sessions are deleted", "views/history/HistoryDayList.cpp",
     "confirmDeleteButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         saveSession(*s.model, kFacade, kWednesdayMorning - 3600, 1800);
         run(s.model->showScope(HistoryScope::day));
         settle([&s] { return !s.model->isReadingHistory(); });
         s.show(std::make_unique<HistoryDayList>(*s.model));
     },
     [](SheetScene& s) {
         auto& list = static_cast<HistoryDayList&>(*s.screen);
         list.rebuild();
         list.confirmDeleteAll(list.listModel()->indexOfCard(0));
         s.takeSheet();
         s.stored = [&s] { return QString::number(s.model->store()->recentEntries(10).size()); };
     }},
    {"the question before a project is deleted", "views/settings/ProjectSettings.cpp",
     "deleteButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         s.show(std::make_unique<ProjectSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<ProjectSettings&>(*s.screen).confirmDelete(*s.model->project(kFacade.serial));
         s.takeSheet();
         s.stored = [&s] { return projectsStored(*s.model); };
     }},
    {"the question before the deleted sessions go for good", "views/settings/DeletedSettings.cpp",
     "confirmClearButton",
     [](SheetScene& s) {
         s.makeModel({kLocalBooks}, kLocalBooks.id);
         addProjects(*s.model, {kFacade});
         run(s.model->deleteEntries(
             {saveSession(*s.model, kFacade, kWednesdayMorning - 7200, 1800)}));
         s.show(std::make_unique<DeletedSettings>(*s.model));
         settleWorkers();
         VirtualTime::drain();
     },
     [](SheetScene& s) {
         static_cast<DeletedSettings&>(*s.screen).confirmPurge();
         s.takeSheet();
         s.stored = [&s] { return QString::number(s.model->store()->deletedEntries(10).size()); };
     }},
    {"the alert that a folder belongs to other books", "views/settings/StudioSettings.cpp", nullptr,
     [](SheetScene& s) {
         AppSettings(QStringLiteral("tamwick"), s.computer.defaults)
             .setSharedFolderPath(s.folder.filePath(QStringLiteral("Tamwick")));
         s.makeModel({kLocalBooks,
                      kMarrowbyBooks,
                      {.id = QStringLiteral("tamwick"), .name = QStringLiteral("Tamwick")}},
                     kMarrowbyBooks.id);
         s.show(std::make_unique<StudioSettings>(*s.model));
     },
     [](SheetScene& s) {
         s.computer.dialogs->answers.push_back(s.folder.filePath(QStringLiteral("Tamwick")));
         static_cast<StudioSettings&>(*s.screen).chooseFolder();
         s.takeSheet();
         s.stored = [&s] { return s.model->settings()->sharedFolderPath(); };
     }},
    {"the question before the studio folder is let go", "views/settings/StudioSettings.cpp",
     "disconnectButton",
     [](SheetScene& s) {
         AppSettings settings(kMarrowbyBooks.id, s.computer.defaults);
         settings.setSharedFolderPath(s.folder.path());
         settings.setSharedSyncEnabled(true);
         s.makeModel({kLocalBooks, kMarrowbyBooks}, kMarrowbyBooks.id);
         s.show(std::make_unique<StudioSettings>(*s.model));
     },
     [](SheetScene& s) {
         static_cast<StudioSettings&>(*s.screen).confirmDisconnect();
         s.takeSheet();
         s.stored = [&s] { return s.model->settings()->sharedFolderPath(); };
     }},
};

// How many sheets and dialogues each source under src/app makes: a dialogue class, or a
// dialogue made in place. Qt's file chooser is the desktop's own and not counted.
std::map<QString, int> sheetsInSources() {
    const QString root = QDir(QStringLiteral(VOK_TEST_DATA "/../../src/app")).canonicalPath();
    const QRegularExpression made(
        QStringLiteral(R"(:\s*public\s+(QDialog|QMessageBox|QInputDialog)\b)"
                       R"(|\bnew\s+(QDialog|QMessageBox|QInputDialog)\b)"
                       R"(|\b(QDialog|QMessageBox|QInputDialog)\s+\w+\s*[({])"
                       R"(|\b(QMessageBox|QInputDialog)::(question|warning|information|critical|)"
                       R"(about|getText|getInt|getItem|getDouble)\s*\()"));
    std::map<QString, int> found;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        int count = 0;
        for (QRegularExpressionMatchIterator match = made.globalMatch(text); match.hasNext();
             match.next())
            ++count;
        if (count > 0)
            found[QDir(root).relativeFilePath(file.fileName())] = count;
    }
    return found;
}

// The sheets made elsewhere than in the views, with the test that holds them to the rule.
const std::map<QString, int> kSheetsTestedElsewhere = {
    // The save panel's question before a file is replaced: FileDialogsTest.
    {QStringLiteral("desktop/WidgetFileDialogs.cpp"), 1},
    // Why a launch ended, where no notification server answers: a warning with OK alone, so
    // Return and Escape both close it, as Qt's message box has them.
    {QStringLiteral("desktop/HandOverFailure.cpp"), 1},
};

QStringList counted(const std::map<QString, int>& sheets) {
    QStringList lines;
    for (const auto& [source, count] : sheets)
        lines << source + QStringLiteral(": ") + QString::number(count);
    return lines;
}

TEST(SheetKeys, TheTableHoldsEverySheetTheProgramMakes) {
    std::map<QString, int> listed = kSheetsTestedElsewhere;
    for (const SheetCase& c : kSheets)
        ++listed[QString::fromLatin1(c.madeIn)];
    const std::map<QString, int> found = sheetsInSources();
    ASSERT_FALSE(found.empty()) << "the sources were not found";
    EXPECT_EQ(counted(found), counted(listed))
        << "a sheet was added or removed: give it a row in kSheets";
}

// Where the focus is as the sheet opens, then each place Tab moves it to, with the presses of
// Tab that reach it: Tab first walks the parts of a date or a time.
struct FocusStop {
    QWidget* widget;
    int tabs;
};

QList<FocusStop> focusStops(QDialog& sheet) {
    QList<FocusStop> stops;
    for (int tabs = 0; tabs < 60; ++tabs) {
        QWidget* at = QApplication::focusWidget();
        if (!at || !sheet.isAncestorOf(at))
            break;
        if (stops.isEmpty() || stops.last().widget != at) {
            if (std::any_of(stops.cbegin(), stops.cend(),
                            [at](const FocusStop& stop) { return stop.widget == at; }))
                break;
            stops.append({at, tabs});
        }
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return stops;
}

QString describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("<none>");
    return QLatin1String(widget->metaObject()->className()) + u'#' + widget->objectName();
}

QString keyName(Qt::Key key) {
    return QKeySequence(key).toString();
}

// What the rule says a key does at a place: the button it presses, none, or the sheet cancels.
struct Expected {
    QAbstractButton* pressed = nullptr;
    bool cancels = false;
};

Expected byTheRule(QDialog& sheet, QWidget* focus, Qt::Key key) {
    if (key == Qt::Key_Escape)
        return {.cancels = true};
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (key == Qt::Key_Space)
        return {.pressed = button};
    if (pressesOnReturn(focus))
        return {.pressed = button};
    // A box of lines takes Return as a new line.
    if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return {};
    for (QPushButton* candidate : sheet.findChildren<QPushButton*>())
        if (candidate->isDefault() && candidate->isVisible() && candidate->isEnabled())
            return {.pressed = candidate};
    return {};
}

TEST(SheetKeys, ReturnSpaceAndEscapeDoWhatTheRuleSaysAtEveryPlaceInEverySheet) {
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.name);
        // Books are made again only after something was written: a sheet is cheap to open.
        std::unique_ptr<SheetScene> s;
        QStringList stops;
        QList<int> tabs;
        const auto openSheet = [&] {
            if (!s) {
                s = std::make_unique<SheetScene>();
                c.setUp(*s);
            }
            c.open(*s);
        };
        openSheet();
        ASSERT_NE(s->sheet, nullptr);
        for (const FocusStop& stop : focusStops(*s->sheet)) {
            stops << describe(stop.widget);
            tabs << stop.tabs;
            // Wherever the focus stops, a reader can say what it is on.
            EXPECT_FALSE(spoken(stop.widget).isEmpty()) << describe(stop.widget).toStdString();
        }
        ASSERT_FALSE(stops.isEmpty());
        // And every button among them shows its ring, in light and dark.
        const QList<FocusStop> walked = focusStops(*s->sheet);
        const QPalette light = QApplication::palette();
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? Palette::darkPalette() : light);
            for (const FocusStop& stop : walked) {
                if (!qobject_cast<QAbstractButton*>(stop.widget))
                    continue;
                QWidget* other = walked.first().widget == stop.widget ? walked.last().widget
                                                                      : walked.first().widget;
                const QString problem = FocusRing::problem(stop.widget, other);
                EXPECT_TRUE(problem.isEmpty())
                    << describe(stop.widget).toStdString() << (dark ? " in dark: " : " in light: ")
                    << problem.toStdString();
            }
        }
        QApplication::setPalette(light);
        s->sheet->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        for (int stop = 0; stop < stops.size(); ++stop) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
                SCOPED_TRACE(
                    QString(keyName(key) + QStringLiteral(" on ") + stops[stop]).toStdString());
                openSheet();
                ASSERT_NE(s->sheet, nullptr);
                for (int i = 0; i < tabs[stop]; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                ASSERT_EQ(describe(focus), stops[stop]);
                QDialog& sheet = *s->sheet;

                const Expected expected = byTheRule(sheet, focus, key);
                const QString pressed = expected.pressed ? describe(expected.pressed) : QString();
                const QString before = s->stored();
                // By name: a sheet that closes is gone by the time the presses are read.
                std::map<QString, int> clicks;
                QObject listening;
                for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
                    QObject::connect(button, &QAbstractButton::clicked, &listening,
                                     [&clicks, name = describe(button)] { ++clicks[name]; });
                const QString commits =
                    c.commits ? describe(named<QAbstractButton>(sheet, c.commits)) : QString();
                const bool commitsNow = expected.pressed && c.commits && pressed == commits;

                QTest::keyClick(focus, key);
                settleWorkers();
                VirtualTime::drain();
                settle([&] { return !commitsNow || !s->sheet || !s->sheet->isVisible(); });
                while (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                const bool open = s->sheet && s->sheet->isVisible();

                if (expected.cancels) {
                    EXPECT_FALSE(open) << "Escape left it open";
                    EXPECT_EQ(clicks[commits], 0);
                } else if (expected.pressed) {
                    EXPECT_EQ(clicks[pressed], 1) << "wanted " << pressed.toStdString();
                    for (const auto& [button, count] : clicks)
                        EXPECT_TRUE(button == pressed || count == 0)
                            << "also pressed " << button.toStdString();
                } else {
                    for (const auto& [button, count] : clicks)
                        EXPECT_EQ(count, 0) << "pressed " << button.toStdString();
                    EXPECT_TRUE(open) << "it closed";
                }
                const QString after = s->stored();
                if (commitsNow)
                    EXPECT_NE(after, before) << "nothing written";
                else
                    EXPECT_EQ(after, before) << "written without its button";
                if (HasFailure())
                    return;
                if (open)
                    s->sheet->reject();
                // A sheet that closes itself goes on the next turn; the screen opens one at a time.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                VirtualTime::drain();
                if (after != before)
                    s.reset();
            }
        }
    }
}

// The button a sheet's Return stands for: a question's default button, else the button that
// writes where it is the default; none where writing takes a click on purpose.
QAbstractButton* defaultButtonOf(QDialog& sheet, const SheetCase& c) {
    if (auto* box = qobject_cast<QMessageBox*>(&sheet))
        return box->defaultButton();
    auto* commits = c.commits ? named<QPushButton>(sheet, c.commits) : nullptr;
    return commits && commits->isDefault() ? commits : nullptr;
}

// Return, pressed as a sheet opens with nothing touched, does what a click on its default
// button does: it writes what the click writes and leaves the sheet as the click does. A sheet
// without one stays open with nothing written, its focus in a field. None opens on Cancel
// unless Cancel is its default.
TEST(SheetKeys, ReturnAsASheetOpensDoesWhatItsDefaultButtonDoes) {
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.name);
        QString opensOn;
        QString defaultButton;
        // What the sheet's books and the sheet itself are after one way in.
        const auto outcome = [&](bool byReturn) -> QString {
            SheetScene s;
            c.setUp(s);
            c.open(s);
            if (!s.sheet)
                return QStringLiteral("<no sheet>");
            const QString before = s.stored();
            QAbstractButton* button = defaultButtonOf(*s.sheet, c);
            defaultButton = describe(button);
            opensOn = describe(QApplication::focusWidget());
            if (byReturn) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : s.sheet.data(),
                                Qt::Key_Return);
            } else if (button) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            settleWorkers();
            VirtualTime::drain();
            settle([&] { return !s.sheet || !s.sheet->isVisible(); });
            const bool open = s.sheet && s.sheet->isVisible();
            const QString after = s.stored();
            if (open)
                s.sheet->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return (after == before ? QStringLiteral("nothing written")
                                    : QStringLiteral("written")) +
                   (open ? QStringLiteral(", open") : QStringLiteral(", closed"));
        };
        const QString clicked = outcome(false);
        EXPECT_EQ(outcome(true), clicked) << "it opens on " << opensOn.toStdString()
                                          << ", its default is " << defaultButton.toStdString();
        if (!defaultButton.contains(QStringLiteral("ancel"))) {
            EXPECT_THAT(opensOn.toStdString(), ::testing::Not(::testing::HasSubstr("ancel")));
        }
        if (defaultButton == QStringLiteral("<none>")) {
            EXPECT_THAT(opensOn.toStdString(), ::testing::HasSubstr("Field"));
        }
    }
}

} // namespace
} // namespace vok::testing
