#include "SheetDesk.h"

#include "report/StudioHours.h"
#include "support/CsvText.h"

using namespace vok;
using namespace vok::testing;

namespace {

QByteArray sheetBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putSheetFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString cellIn(const QStringList& record, const char* column) {
    return record.value(Timesheet::columns().indexOf(QLatin1String(column)));
}

// The sheet's records by session id, and its total row under "TOTAL".
QMap<QString, QStringList> sheetRecordsById(const QByteArray& bytes) {
    QMap<QString, QStringList> found;
    for (const QStringList& record : CsvText::records(Timesheet::text(bytes)))
        if (record.size() == Timesheet::columns().size())
            found.insert(cellIn(record, "end") == u"TOTAL" ? QStringLiteral("TOTAL")
                                                           : Timesheet::idOf(record),
                         record);
    return found;
}

// What Analytics shows of the period: each record's day, seconds and id, and the words on
// what it could not count.
struct AnalyticsFigures {
    QStringList records;
    QString uncounted;
};

AnalyticsFigures analyticsFiguresOf(AppModel& model, const TimesheetPeriod& period) {
    model.setReportKind(period.kind);
    model.setReportPeriod(period);
    run(model.readStudio(true));
    AnalyticsFigures figures;
    EXPECT_TRUE(model.studio()) << model.studioError().value_or(QString()).toStdString();
    if (!model.studio())
        return figures;
    const Calendar calendar = TimesheetPeriod::calendar();
    for (const StudioHours::Record& record : model.studioRows())
        figures.records << calendar.date(record.day).toString(u"yyyy-MM-dd") + u' ' +
                               QString::number(record.seconds) + u' ' + record.id;
    figures.uncounted =
        StudioHours::uncountedText(model.studio()->unreadable, model.studio()->uncountedRows);
    return figures;
}

const char* spreadsheetName(Spreadsheet spreadsheet) {
    switch (spreadsheet) {
    case Spreadsheet::us:
        return "a US spreadsheet";
    case Spreadsheet::uk:
        return "a UK spreadsheet";
    case Spreadsheet::german:
        return "a German spreadsheet";
    }
    return "";
}

// Two sessions of March that a/b days write both ways: 10 March at 9:00 for 1.50 h, 11 March
// at 13:00 for 1.25 h, with a note beyond ASCII.
struct TwoMarchSessions {
    TimeEntry first;
    TimeEntry second;

    explicit TwoMarchSessions(SheetDesk& desk) {
        first = anHourOn(localTime(2026, 3, 10, 9), QStringLiteral("desk"), u"façade"_qs);
        first.endedAt = first.startedAt + 5400;
        second = anHourOn(localTime(2026, 3, 11, 13), QStringLiteral("desk"));
        second.endedAt = second.startedAt + 4500;
        desk.model->store()->save(first);
        desk.model->store()->save(second);
    }
};

} // namespace

// The studio saves a week or month sheet again in a US, UK or German spreadsheet, its starts
// as written or rewritten too. Analytics counts each row on its own day for its own hours and
// names nothing; History says the sheet is up to date, or, where only the moments' form
// changed, that it changed since, and never that it goes up shortly, since no pass writes it
// (none does); a hand-in from new books writes the studio's rows back with the day each
// proves, in the program's own form, under a total whose hours and seconds agree.
TEST(SheetsResaved, ASheetSavedAgainInAnotherCountrysSpreadsheetSaysWhatItsRowsSay) {
    for (const Spreadsheet spreadsheet : {Spreadsheet::us, Spreadsheet::uk, Spreadsheet::german})
        for (const bool moments : {false, true})
            for (const Kind kind : {Kind::week, Kind::month}) {
                SCOPED_TRACE(spreadsheetName(spreadsheet));
                SCOPED_TRACE(moments ? "starts rewritten" : "starts as written");
                SCOPED_TRACE(kind == Kind::week ? "week" : "month");
                // Hand-in is automatic: a week's sheet that a pass writes goes up shortly.
                SheetDesk desk(localTime(2026, 4, 15, 9), true);
                const TwoMarchSessions sessions(desk);
                desk.handIn(Kind::week, sessions.first.startedAt);
                desk.handIn(Kind::month, sessions.first.startedAt);
                const TimesheetPeriod period(kind, sessions.first.startedAt,
                                             TimesheetPeriod::calendar());
                const QString file = desk.sheetFile(period);
                const QByteArray studioBytes = savedIn(spreadsheet, sheetBytes(file), moments);
                putSheetFile(file, studioBytes);

                const UploadState state = desk.shown(period);
                const Instant saved = SheetDesk::modified(file).value();
                if (moments) {
                    EXPECT_EQ(state, UploadState::changedSince(saved, 2, false));
                    EXPECT_TRUE(state.caption(true).endsWith(u" · 2 changed since"))
                        << state.caption(true).toStdString();
                } else {
                    EXPECT_EQ(state, UploadState::upToDate(saved));
                }
                run(desk.model->autoUploadNow());
                EXPECT_EQ(desk.model->autoUploadError(), std::nullopt);
                EXPECT_EQ(sheetBytes(file), studioBytes);
                EXPECT_EQ(desk.shown(period), state);

                const AnalyticsFigures figures = analyticsFiguresOf(*desk.model, period);
                EXPECT_EQ(figures.records,
                          (QStringList{u"2026-03-10 5400 "_qs + sessions.first.id,
                                       u"2026-03-11 4500 "_qs + sessions.second.id}));
                EXPECT_EQ(figures.uncounted, QString());

                desk.replaceBooksFile();
                EXPECT_EQ(sheetBytes(file), studioBytes);
                const TimeEntry added = desk.track(localTime(2026, 3, 12, 9));
                desk.handIn(kind, added.startedAt);
                EXPECT_EQ(desk.model->status()->text,
                          u"Uploaded "_qs + period.title() +
                              u": 3.75 hours on the sheet, 2.75 of them from other books."_qs);
                const QMap<QString, QStringList> written = sheetRecordsById(sheetBytes(file));
                const QStringList first = written.value(sessions.first.id);
                const QStringList second = written.value(sessions.second.id);
                EXPECT_EQ(cellIn(first, "date"), u"2026-03-10"_qs);
                EXPECT_EQ(cellIn(first, "start"), u"09:00"_qs);
                EXPECT_EQ(cellIn(first, "hours"), u"1.50"_qs);
                EXPECT_EQ(cellIn(first, "duration_seconds"), u"5400"_qs);
                EXPECT_EQ(cellIn(first, "note"), u"façade"_qs);
                EXPECT_EQ(cellIn(second, "date"), u"2026-03-11"_qs);
                EXPECT_EQ(cellIn(second, "hours"), u"1.25"_qs);
                EXPECT_EQ(cellIn(second, "duration_seconds"), u"4500"_qs);
                EXPECT_EQ(cellIn(written.value(u"TOTAL"_qs), "hours"), u"3.75"_qs);
                EXPECT_EQ(cellIn(written.value(u"TOTAL"_qs), "duration_seconds"), u"13500"_qs);
            }
}

// A row whose day or length no reading confirms is not counted: Analytics names it and
// leaves its hours out, History says the sheet can't be read, and a hand-in leaves the sheet
// as the studio saved it and says why. A row whose cells agree one way is counted and
// written back in the program's own form.
TEST(SheetsResaved, ARowNoReadingConfirmsIsNamedAndItsSheetLeftAlone) {
    const struct {
        const char* name;
        const char* hours;
        const char* seconds;
        const char* day;
        bool counted;
    } cases[] = {
        {"hours with a decimal comma beside their seconds", "1,5", "5400", "2026-03-10", true},
        {"seconds with a thousands sign beside their hours", "1.50", "5,400", "2026-03-10", true},
        {"seconds with a point for thousands beside hours with a decimal comma", "1,50", "5.400",
         "10/3/2026", true},
        {"a day as 3/10/2026", "1.50", "5400", "3/10/2026", true},
        {"hours corrected beside their seconds", "2.00", "5400", "2026-03-10", false},
        {"seconds alone with a thousands sign", "", "5,400", "2026-03-10", false},
        {"a day neither of whose readings is in March", "1.50", "5400", "4/10/2026", false},
        {"a day two days from its start", "1.50", "5400", "3/12/2026", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetDesk desk(localTime(2026, 4, 15, 9), false);
        AppModel& model = *desk.model;
        const TwoMarchSessions sessions(desk);
        desk.handIn(Kind::month, sessions.first.startedAt);
        const TimesheetPeriod march(Kind::month, sessions.first.startedAt,
                                    TimesheetPeriod::calendar());
        const QString file = desk.sheetFile(march);
        QList<QStringList> records = CsvText::records(QString::fromUtf8(sheetBytes(file)));
        QStringList& row = records[1];
        ASSERT_EQ(Timesheet::idOf(row), sessions.first.id);
        row[Timesheet::columns().indexOf(u"hours"_qs)] = QString::fromUtf8(c.hours);
        row[Timesheet::columns().indexOf(u"duration_seconds"_qs)] = QString::fromUtf8(c.seconds);
        row[Timesheet::columns().indexOf(u"date"_qs)] = QString::fromUtf8(c.day);
        QString text;
        for (const QStringList& record : records)
            if (record != QStringList{QString()})
                CsvText::appendLine(text, record);
        putSheetFile(file, text.toUtf8());

        const UploadState state = desk.shown(march);
        const std::optional<Instant> saved = SheetDesk::modified(file);
        const AnalyticsFigures figures = analyticsFiguresOf(model, march);
        desk.track(localTime(2026, 3, 12, 9));
        desk.shown(march);
        run(model.uploadTimesheet());
        ASSERT_TRUE(model.status());
        if (c.counted) {
            EXPECT_EQ(state, UploadState::upToDate(saved.value()));
            EXPECT_EQ(figures.records, (QStringList{u"2026-03-10 5400 "_qs + sessions.first.id,
                                                    u"2026-03-11 4500 "_qs + sessions.second.id}));
            EXPECT_EQ(figures.uncounted, QString());
            EXPECT_EQ(model.status()->text, u"Uploaded March 2026: 3.75 hours."_qs);
        } else {
            EXPECT_EQ(state, UploadState::unreadable());
            EXPECT_EQ(figures.records, QStringList{u"2026-03-11 4500 "_qs + sessions.second.id});
            EXPECT_EQ(figures.uncounted,
                      u"1 row could not be read: 2026-03.csv row 2. Those hours are missing "
                      "from these figures."_qs);
            EXPECT_EQ(model.status()->kind, StatusMessage::Kind::failure);
            EXPECT_EQ(model.status()->text,
                      u"Could not hand in March 2026: its sheet in the studio folder was "
                      "changed outside Vok and can't be read. Move it aside to hand in again."_qs);
            EXPECT_EQ(sheetBytes(file), text.toUtf8());
        }
    }
}
