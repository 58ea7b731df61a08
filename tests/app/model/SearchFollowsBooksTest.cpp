// The rule: every view of the books follows every change to them. Search's results are, after
// any operation of the model, what a search of the books as they are now finds, as History's
// lists are.
#include "Fixtures.h"
#include "ModelHarness.h"
#include "Settle.h"
#include "common/Printers.h"

#include <gmock/gmock.h>

#include <functional>

using namespace vok;
using namespace vok::testing;

namespace {
namespace searchfollows {

// The second set of books, to which one of the rows moves a session.
const Administration kElsewhere{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
constexpr double kMinute = 60;

// One computer with two finished Facade sessions, one on the Library and a Facade session
// running for 40 minutes, with Search showing "facade".
struct SearchDesk {
    // The members are built in the order they are declared: the computer needs the time and the
    // model needs the computer, so that order must stay. The finished sessions start one, two and
    // three days before Wednesday morning, the running one on it.
    SearchDesk()
        : time(std::make_shared<VirtualTime>(kWednesdayMorning)) {
        addProjects(*model, {kFacade, kLibrary});
        yesterday = saveSession(*model, kFacade, kWednesdayMorning - 86400, 3600);
        earlier = saveSession(*model, kFacade, kWednesdayMorning - 2 * 86400, 1800);
        saveSession(*model, kLibrary, kWednesdayMorning - 3 * 86400, 1800);
        model->addAdministration(kElsewhere);
        run(model->start(kFacade));
        time->advance(40 * kMinute);
        model->setSearchQuery(QStringLiteral("facade"));
        // A query is searched for only once its pause has run out, so the clock has to pass it
        // before there is a search to wait for.
        time->advance(AppModel::searchPauseSeconds);
        settled();
    }
    // A finished search alone is not enough: a job still in the queue could change the books
    // afterwards, so the wait also asks for an idle queue.
    void settled() {
        EXPECT_TRUE(settle([&] { return !model->isSearching() && SerialQueue::isIdle(); }));
        VirtualTime::drain();
    }
    // What a search of the books finds now.
    QList<TimeEntry> found() const {
        // Asks the store directly, with the model's own query, range, clock and limit, so a
        // difference from searchResults() points to results that were not renewed.
        return model->store()->search(model->searchQuery(), model->searchRange(), time->now(),
                                      AppModel::searchLimit);
    }

    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time;
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    TimeEntry yesterday;
    TimeEntry earlier;
};

TEST(SearchFollowsBooksTest, TheResultsAreTheBooksAsTheyAreAfterEveryChange) {
    using Step = std::function<void(SearchDesk&)>;
    // Changes a copy, because saveEditedSession is given the session both as it was and as it is
    // to be.
    const auto edited = [](const TimeEntry& entry, auto change) {
        TimeEntry copy = entry;
        change(copy);
        return copy;
    };
    const struct {
        const char* change;
        Step arrange;
        Step act;
    } rows[] = {
        {"a deletion", {}, [](SearchDesk& d) { run(d.model->deleteEntries({d.yesterday})); }},
        {"its undo", [](SearchDesk& d) { run(d.model->deleteEntries({d.yesterday})); },
         [](SearchDesk& d) { run(d.model->undoDeletion()); }},
        {"a restore from the bin", [](SearchDesk& d) { run(d.model->deleteEntries({d.earlier})); },
         [](SearchDesk& d) {
             // Read back by its id, since the desk's own copy dates from before the deletion.
             run(d.model->restore(*d.model->store()->storedEntry(d.earlier.id)));
         }},
        {"a correction in the editor",
         {},
         [edited](SearchDesk& d) {
             const TimeEntry later =
                 edited(d.yesterday, [](TimeEntry& e) { e.startedAt += 15 * kMinute; });
             run(d.model->saveEditedSession(d.yesterday, later));
         }},
        {"a move to another project in the editor",
         {},
         [edited](SearchDesk& d) {
             const TimeEntry moved = edited(d.yesterday, [](TimeEntry& e) {
                 e.projectSerial = kLibrary.serial;
                 e.projectName = kLibrary.name;
                 e.clientName = kLibrary.clientName;
             });
             run(d.model->saveEditedSession(d.yesterday, moved));
         }},
        {"a move to other books",
         {},
         [](SearchDesk& d) { run(d.model->moveSession(d.earlier, kElsewhere)); }},
        {"a stop", {}, [](SearchDesk& d) { run(d.model->stop()); }},
        {"a pause", {}, [](SearchDesk& d) { d.model->pauseSession(); }},
        {"a resume",
         [](SearchDesk& d) {
             d.model->pauseSession();
             // Five minutes pass, so the resume comes at a later moment than the pause it ends.
             d.time->advance(5 * kMinute);
         },
         [](SearchDesk& d) { d.model->resumeSession(); }},
        {"idle time taken off",
         {},
         [](SearchDesk& d) {
             // With 40 minutes worked, the idle stretch runs from about minute 20 to minute 30,
             // inside the running session and with work after it.
             const IdleReport report{.began = d.time->now() - 20 * kMinute,
                                     .seconds = 10 * kMinute,
                                     .entryId = d.model->tracker()->current()->id};
             run(d.model->discardIdleTime(report));
         }},
        {"a discarded recording", {}, [](SearchDesk& d) { run(d.model->cancelRecording()); }},
        {"a new start", [](SearchDesk& d) { run(d.model->stop()); },
         [](SearchDesk& d) { run(d.model->start(kFacade)); }},
        {"a renamed project",
         {},
         [](SearchDesk& d) {
             // The new name no longer holds the searched word; client and number stay the same.
             run(d.model->updateProject(kFacade, QStringLiteral("Frontage"), kFacade.clientName,
                                        kFacade.serial));
         }},
        {"emptied books",
         {},
         [](SearchDesk& d) { run(d.model->clearAdministration(d.model->administration())); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        SearchDesk desk;
        // An empty function counts as false, so rows without a preparation go straight on.
        // Settling here keeps the preparation's effect out of the comparison below.
        if (row.arrange) {
            row.arrange(desk);
            desk.settled();
        }
        const QList<TimeEntry> before = desk.found();
        // The results must be right beforehand too, or a match afterwards would say nothing about
        // following the change.
        ASSERT_EQ(desk.model->searchResults(), before);

        row.act(desk);
        desk.settled();

        // Guards the next check: had the act left the found sessions equal, stale results would
        // pass it.
        EXPECT_NE(desk.found(), before) << "the change changed nothing Search shows";
        // The acts set no query and move no clock, so the model has to renew its results by
        // itself.
        EXPECT_EQ(desk.model->searchResults(), desk.found());
        EXPECT_FALSE(desk.model->isSearching());
    }
}

} // namespace searchfollows
} // namespace
