// The rule: no read failure ever shows as an empty list. Every list the model reads for a
// screen either keeps what it showed or carries why it could not be read, and the status says
// the reason where the panel shows it.
#include "Fixtures.h"
#include "ModelHarness.h"
#include "common/Printers.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {
namespace readfailures {

const Administration kOtherBooks{.id = QStringLiteral("studio-1"),
                                 .name = QStringLiteral("Studio")};

// What one read showed: its rows as text, and the reason it gave for showing none.
struct Shown {
    QStringList rows;
    std::optional<QString> failure;
};

QStringList namesOf(const QList<Project>& projects) {
    QStringList names;
    for (const Project& project : projects)
        names.append(project.serial);
    return names;
}
QStringList idsOf(const QList<TimeEntry>& entries) {
    QStringList ids;
    for (const TimeEntry& entry : entries)
        ids.append(entry.id);
    return ids;
}

class ReadFailuresTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
};

TEST_F(ReadFailuresTest, EveryListTheModelReadsKeepsWhatItShowedOrSaysWhy) {
    using Read = std::function<Shown(AppModel&, VirtualTime&)>;
    const struct {
        const char* list;
        QString table; // the table that stops answering
        Read read;
    } lists[] = {
        {"the Projects screen", QStringLiteral("projects"),
         [](AppModel& m, VirtualTime&) {
             run(m.reloadAllProjects());
             return Shown{namesOf(m.allProjects()), m.allProjectsError()};
         }},
        {"the editor's projects of other books", QStringLiteral("projects"),
         [](AppModel& m, VirtualTime&) {
             const ProjectsRead read = run(m.projects(kOtherBooks));
             return Shown{namesOf(read.projects), read.failure};
         }},
        {"the panel's projects", QStringLiteral("projects"),
         [](AppModel& m, VirtualTime&) {
             m.tracker()->reload();
             return Shown{namesOf(m.tracker()->projects()), m.tracker()->loadError()};
         }},
        {"the history", QStringLiteral("entries"),
         [](AppModel& m, VirtualTime&) {
             m.setHistoryDay(Calendar::current().startOfDay(kWednesdayMorning));
             run(m.refreshHistory());
             return Shown{idsOf(m.historyEntries()), std::nullopt};
         }},
        {"the deleted sessions", QStringLiteral("entries"),
         [](AppModel& m, VirtualTime&) {
             const DeletedBin bin = run(m.deletedBin(50));
             return Shown{idsOf(bin.listed), bin.failure};
         }},
        {"the task list", QStringLiteral("meta"),
         [](AppModel& m, VirtualTime&) {
             run(m.reloadTaskList());
             return Shown{m.taskList().choices(), std::nullopt};
         }},
        {"search", QStringLiteral("entries"),
         [](AppModel& m, VirtualTime& t) {
             m.setSearchQuery(QStringLiteral("Facade"));
             t.advance(AppModel::searchPauseSeconds);
             EXPECT_TRUE(settle([&] { return !m.isSearching(); }));
             return Shown{idsOf(m.searchResults()), m.searchError()};
         }},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.list);
        Computer desk{time};
        auto m = desk.makeModel();
        addProjects(*m, {kFacade, kLibrary});
        const TimeEntry kept = saveSession(*m, kFacade, kWednesdayMorning - 3 * 3600, 3600);
        const TimeEntry gone = saveSession(*m, kLibrary, kWednesdayMorning - 5 * 3600, 1800);
        m->store()->deleteEntry(gone.id);
        {
            EntryStore other(m->databasePath(kOtherBooks.id));
            other.addManualProject(kKiosk);
        }
        m->addAdministration(kOtherBooks);
        run(m->saveTaskList(true, {QStringLiteral("Drawings")}));
        m->tracker()->reload();

        const Shown before = list.read(*m, *time);
        ASSERT_FALSE(before.rows.isEmpty()) << "nothing to lose";
        ASSERT_EQ(before.failure, std::nullopt);
        m->setStatus(std::nullopt);

        breakTable(list.list == std::string_view("the editor's projects of other books")
                       ? *m->entryStore(kOtherBooks)
                       : *m->store(),
                   list.table);
        const Shown after = list.read(*m, *time);

        // Never an empty list in place of one that could not be read.
        if (after.rows != before.rows) {
            EXPECT_TRUE(after.failure) << "shows " << after.rows.join(u',').toStdString();
        }
        // And the reason is said: with the list, or where the panel shows it.
        const std::optional<QString> said =
            after.failure ? after.failure
            : m->status() && m->status()->kind == StatusMessage::Kind::failure
                ? std::optional<QString>(m->status()->text)
                : m->storeError();
        ASSERT_TRUE(said) << "the read failed without a word";
        EXPECT_THAT(said->toStdString(), ::testing::HasSubstr(list.table.toStdString()));
    }
}

} // namespace readfailures
} // namespace
