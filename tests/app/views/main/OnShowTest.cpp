// What every screen shows of a person's sessions, read back from the widgets and the lists'
// rows: names and notes as typed, and one layout for every time of day.
#include "app/views/components/PlainText.h"
#include "app/views/history/CalendarLayout.h"
#include "app/views/history/EditorDraft.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/SessionDetailsCard.h"
#include "app/views/main/MainWindow.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "app/views/reports/ReportsTexts.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/VersionSection.h"

#include "Fixtures.h"
#include "model/ModelHarness.h"
#include "support/DateText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimeZone>
#include <gmock/gmock.h>

#include <functional>

namespace vok {
namespace {

using namespace vok::testing;

// One text on show and where it was found.
struct Shown {
    QString where;
    QString text;
    const QLabel* label = nullptr;
};

void addRows(const QAbstractItemModel& rows, const QModelIndex& parent, const QString& where,
             QList<Shown>& out) {
    for (int row = 0; row < rows.rowCount(parent); ++row) {
        const QModelIndex index = rows.index(row, 0, parent);
        for (int role = 0; role <= Qt::UserRole + 40; ++role) {
            if (role == Qt::AccessibleDescriptionRole + 1)
                role = Qt::UserRole; // past Qt's own roles
            const QVariant value = index.data(role);
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                out.append({where + QStringLiteral(" row"), value.toString()});
        }
        addRows(rows, index, where, out);
    }
}

// Every text the widgets under `root` show or give a reader: labels, fields, painted texts,
// tooltips, spoken names and the rows of every list.
QList<Shown> textsOn(const QWidget& root) {
    QList<Shown> out;
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        const QString where = widget->objectName().isEmpty()
                                  ? QString::fromLatin1(widget->metaObject()->className())
                                  : widget->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            out.append({where, label->text(), label});
        else if (const auto* field = qobject_cast<const QAbstractSpinBox*>(widget))
            out.append({where, field->text()});
        else if (const QVariant text = widget->property("text");
                 text.typeId() == QMetaType::QString)
            out.append({where, text.toString()});
        for (const QString& extra :
             {widget->toolTip(), widget->accessibleName(), widget->accessibleDescription()})
            if (!extra.isEmpty())
                out.append({where, extra});
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget);
            view && view->model())
            addRows(*view->model(), view->rootIndex(), where, out);
    }
    return out;
}

bool showsMarkup(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

class OnShowTest : public ModelTest {
protected:
    void SetUp() override {
        // The program's own rule for labels and tooltips, as it starts.
        showTypedTextAsPlainText();
        run(model->bootstrap());
    }
    void TearDown() override {
        for (QPointer<QWidget>& window : windows)
            delete window.data();
        model.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    template <typename W>
    W* keep(W* window) {
        windows.append(window);
        return window;
    }

    // Each screen the sessions show on, on screen in turn: `look` reads each.
    void everyScreen(const TimeEntry& session, const std::function<void(const QWidget&)>& look) {
        auto* window = keep(new MainWindow(*model));
        window->resize(1200, 800);
        window->show();
        for (const MainWindowSection section : allMainWindowSections) {
            model->setWindowSection(section);
            ASSERT_TRUE(settle([&] { return !model->isReadingHistory(); }));
            VirtualTime::drain();
            look(*window);
        }
        for (const HistoryScope scope : {HistoryScope::week, HistoryScope::day}) {
            model->setWindowSection(MainWindowSection::history);
            run(model->showScope(scope));
            VirtualTime::drain();
            look(*window);
        }
        EntryEditor* editor = keep(openEntryEditor(*model, session, nullptr));
        ASSERT_TRUE(settleWorkers());
        VirtualTime::drain();
        look(*editor);
        TrackerPopover* panel = keep(assemblePanel(*model));
        panel->show();
        VirtualTime::drain();
        look(*panel);
    }

    QList<QPointer<QWidget>> windows;
};

// "Q&A <i>Partners</i>" is a client's name, never italics: no label on any screen reads a
// typed text as markup.
TEST_F(OnShowTest, EveryTypedTextIsShownAsTyped) {
    const Project project{.serial = QStringLiteral("P-<b>7</b>"),
                          .name = QStringLiteral("<b>Roof</b> & Co"),
                          .clientName = QStringLiteral("Q&A <i>Partners</i>")};
    addProjects(*model, {project, kFacade});
    run(model->saveTaskList(true, {QStringLiteral("<s>Draw</s>")}));
    TimeEntry session = saveSession(*model, project, kWednesdayMorning - 7200, 3600);
    session.note = QStringLiteral("<u>sketch</u> & plan");
    session.task = QStringLiteral("<s>Draw</s>");
    model->store()->save(session);
    TimeEntry gone = saveSession(*model, project, kWednesdayMorning - 86400, 1800);
    gone.note = session.note;
    model->store()->save(gone);
    model->store()->deleteEntry(gone.id);
    run(model->start(project));
    TimeEntry running = *model->tracker()->current();
    running.note = session.note;
    running.task = session.task;
    ASSERT_TRUE(model->tracker()->replaceCurrent(running));
    time->advance(600);
    model->tracker()->reload();

    const QStringList typed{QStringLiteral("<i>"), QStringLiteral("<b>"), QStringLiteral("<u>"),
                            QStringLiteral("<s>")};
    int seen = 0;
    everyScreen(session, [&](const QWidget& screen) {
        for (const Shown& shown : textsOn(screen)) {
            if (!shown.label || std::none_of(typed.begin(), typed.end(), [&](const QString& t) {
                    return shown.text.contains(t);
                }))
                continue;
            ++seen;
            EXPECT_FALSE(showsMarkup(*shown.label))
                << shown.where.toStdString() << ": " << shown.text.toStdString();
        }
    });
    EXPECT_GE(seen, 3);

    // The editor's header shows the client as typed.
    for (const QPointer<QWidget>& window : windows) {
        if (auto* editor = qobject_cast<EntryEditor*>(window.data())) {
            auto* header = editor->findChild<QLabel*>(QStringLiteral("projectTitle"));
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->text(), project.clientName);
            EXPECT_FALSE(showsMarkup(*header));
        }
    }
}

// A list's row has one line's room: wherever a row shows a note of several lines, it shows
// it on one line.
TEST_F(OnShowTest, EveryListRowShowsANoteOnOneLine) {
    addProjects(*model, {kFacade});
    TimeEntry session = saveSession(*model, kFacade, kWednesdayMorning - 7200, 3600);
    session.note = QStringLiteral("Sketches\nfor the roof\r\nand the door");
    model->store()->save(session);
    TimeEntry gone = saveSession(*model, kFacade, kWednesdayMorning - 86400, 1800);
    gone.note = session.note;
    model->store()->save(gone);
    model->store()->deleteEntry(gone.id);

    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    int seen = 0;
    everyScreen(session, [&](const QWidget& screen) {
        for (const Shown& shown : textsOn(screen)) {
            if (!shown.where.endsWith(QStringLiteral(" row")) ||
                !shown.text.contains(QStringLiteral("Sketches")))
                continue;
            ++seen;
            EXPECT_FALSE(shown.text.contains(lineBreak))
                << shown.where.toStdString() << ": " << shown.text.toStdString();
        }
    });
    EXPECT_GT(seen, 2);
}

// The times of day a screen shows for one session, wherever it shows them.
struct TimesOfDay {
    QList<QTime> times;

    // Every spelling of one of the times in `text`: with or without a leading zero, seconds,
    // a 12-hour clock's hour and its AM or PM.
    QStringList foundIn(const QString& text) const {
        QStringList found;
        for (const QTime& time : times) {
            const int twelve = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
            const QRegularExpression spelled(
                QStringLiteral("(?<![\\d:.])0?(?:%1|%2)[:.]%3(?:[:.]\\d\\d)?"
                               "(?:[\\s\\x{a0}\\x{202f}]?[AaPp]\\.?[Mm])?")
                    .arg(time.hour())
                    .arg(twelve)
                    .arg(time.minute(), 2, 10, QLatin1Char('0')));
            for (auto match = spelled.globalMatch(text); match.hasNext();)
                found.append(match.next().captured());
        }
        return found;
    }
};

// A time of day reads the same in every list, field, card and prompt: "7:47 AM" in the list
// never stands beside "07:47" in the editor, nor "10:21:09" in the idle prompt.
TEST_F(OnShowTest, EveryTimeOfDayHasTheOneLayout) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const Calendar calendar = Calendar::current();
    const Instant start = localTime(2026, 3, 4, 7, 47) + 37;
    const Instant end = localTime(2026, 3, 4, 13, 26) + 21;
    const Instant away = localTime(2026, 3, 4, 10, 21) + 9;
    const TimesOfDay ours{{QTime(7, 47), QTime(13, 26), QTime(10, 21)}};
    addProjects(*model, {kFacade, kLibrary});
    TimeEntry session = saveSession(*model, kFacade, start, end - start);
    session.uploadedAt = end + 60;
    model->store()->save(session);
    // Overlapping it, so the editor lists it by its times.
    saveSession(*model, kLibrary, localTime(2026, 3, 4, 10, 21) + 9, 600);
    const TimeEntry gone = saveSession(*model, kLibrary, start, end - start);
    model->store()->deleteEntry(gone.id);
    run(model->start(kFacade));
    model->setIdleReport(IdleReport{.began = away, .seconds = 1200});
    time->advance(7200);

    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const auto one = [&](const QString& text) {
            for (const QString& found : ours.foundIn(text)) {
                bool known = false;
                for (const Instant t : {start, end, away})
                    known = known || found == timeOfDay(t, locale, zone);
                EXPECT_TRUE(known)
                    << "\"" << found.toStdString() << "\" in \"" << text.toStdString() << "\"";
            }
        };
        int seen = 0;
        everyScreen(session, [&](const QWidget& screen) {
            for (const Shown& shown : textsOn(screen)) {
                seen += int(ours.foundIn(shown.text).size());
                SCOPED_TRACE(shown.where.toStdString());
                one(shown.text);
            }
        });
        EXPECT_GT(seen, 6);
        // And the texts that show on hover, in reports and after a hand-in.
        const Instant now = time->now();
        for (const QString& text :
             {CalendarLayout::blockTooltip(session, now, locale, calendar),
              SessionDetailsCard::timeRange(session, locale, zone),
              EditorDraft::rangeText(session, locale, zone),
              HistoryTexts::timeRange(session, zone, locale),
              mediumDateShortTime(start, locale, zone), UploadState::stamp(end, locale, zone),
              VersionSection::checkedLine(away, locale, zone),
              reports::readAgo(away, away + 7200, locale, calendar)}) {
            EXPECT_FALSE(ours.foundIn(text).isEmpty()) << text.toStdString();
            one(text);
        }
        for (QPointer<QWidget>& window : windows)
            delete window.data();
        windows.clear();
    }
}

} // namespace
} // namespace vok
