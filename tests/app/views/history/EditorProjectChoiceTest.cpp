/*
 * Tests how a project is picked for a session draft: which projects are offered, how a query
 * narrows them, whether the session may go to another administration, and what choosing a project
 * does to the draft. The open books are the administration in use, and another one can be searched
 * in their place. The functions are tested one by one on plain values, without a model or a
 * widget, so each test builds its own project lists and draft.
 */
#include "app/views/history/EditorProjectChoice.h"

#include "model/ModelHarness.h"

#include <gmock/gmock.h>

namespace vok {
namespace {

using testing::localTime;
using testing::sessionAt;

Project choiceProject(const QString& serial, const QString& name, const QString& client = {}) {
    return {.serial = serial, .name = name, .clientName = client};
}

// Reduces projects to what the tests compare and keeps their order, which counts because an
// archived project has to come first.
QStringList serials(const QList<Project>& projects) {
    QStringList list;
    for (const Project& p : projects)
        list.append(p.serial);
    return list;
}

const Administration kHere{.id = QStringLiteral("default"), .name = QStringLiteral("Personal")};
const Administration kChoiceStudio{.id = QStringLiteral("s1"), .name = QStringLiteral("Studio")};

TEST(EditorProjectChoiceTest, TheOpenBooksAlwaysOfferTheSessionsOwnProject) {
    const QList<Project> open = {
        choiceProject(QStringLiteral("2026-001"), QStringLiteral("Facade"), QStringLiteral("Acme")),
        choiceProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen")),
        choiceProject(QString(), QStringLiteral("Internal")),
    };
    const QList<Project> other = {choiceProject(QStringLiteral("S-9"), QStringLiteral("Harbour"))};
    struct Case {
        const char* what;
        QString serial;
        bool searchesOther;
        QStringList offered;
    };
    // "Internal" has an empty serial and is not offered. Serial 2025-090 is missing from the open
    // list, so it is put in front and the draft's own project stays available. When another
    // administration is searched, its list is used as it is, without the draft's project.
    const Case cases[] = {
        {"a listed project",
         QStringLiteral("2026-001"),
         false,
         {QStringLiteral("2026-001"), QStringLiteral("LOCAL:6C1D")}},
        {"an archived project comes first",
         QStringLiteral("2025-090"),
         false,
         {QStringLiteral("2025-090"), QStringLiteral("2026-001"), QStringLiteral("LOCAL:6C1D")}},
        {"another administration's list as loaded",
         QStringLiteral("2025-090"),
         true,
         {QStringLiteral("S-9")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeEntry draft = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
        draft.projectSerial = c.serial;
        const QList<Project> offered =
            EditorProjectChoice::offered(draft, open, c.searchesOther, other, 100);
        EXPECT_EQ(serials(offered), c.offered);
    }
}

TEST(EditorProjectChoiceTest, TheQueryMatchesNameClientAndRealNumbersOnly) {
    const QList<Project> offered = {
        choiceProject(QStringLiteral("2026-001"), QStringLiteral("Facade"), QStringLiteral("Acme")),
        choiceProject(QStringLiteral("LOCAL:6C1D"), QStringLiteral("Kitchen")),
        choiceProject(QStringLiteral("2026-014"), QStringLiteral("Café roof")),
    };
    struct Case {
        QString query;
        QStringList matches;
    };
    // The query is trimmed, so blanks alone match everything, and case and accents are ignored:
    // "cafe" finds "Café roof". A LOCAL: serial is not searched, so "6c1d" finds nothing although
    // Kitchen's serial contains it.
    const Case cases[] = {
        {QString(), serials(offered)},
        {QStringLiteral("   "), serials(offered)},
        {QStringLiteral("acme"), {QStringLiteral("2026-001")}},
        {QStringLiteral(" 014 "), {QStringLiteral("2026-014")}},
        {QStringLiteral("cafe"), {QStringLiteral("2026-014")}},
        {QStringLiteral("6c1d"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(serials(EditorProjectChoice::matching(offered, c.query)), c.matches);
    }
}

TEST(EditorProjectChoiceTest, OnlyAFinishedSessionWithSomewhereToGoCanChangeBooks) {
    const TimeEntry finished = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    const TimeEntry running = sessionAt(localTime(2026, 3, 4, 9), std::nullopt);
    // The number counts administrations: with only one there is nowhere to move to. A running
    // session is refused even when there are three.
    EXPECT_TRUE(EditorProjectChoice::canChangeBooks(finished, 2));
    EXPECT_FALSE(EditorProjectChoice::canChangeBooks(finished, 1));
    EXPECT_FALSE(EditorProjectChoice::canChangeBooks(running, 3));
}

TEST(EditorProjectChoiceTest, TheSearchedAdministrationMustStillBeListed) {
    const QList<Administration> listed = {kHere, kChoiceStudio};
    EXPECT_EQ(EditorProjectChoice::searchIn(listed, std::nullopt), std::nullopt);
    // An id that is no longer listed gives no administration, and searchesOther() takes none to
    // mean the open books, so an outdated choice falls back to them.
    EXPECT_EQ(EditorProjectChoice::searchIn(listed, QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(EditorProjectChoice::searchIn(listed, QStringLiteral("s1")), kChoiceStudio);
    EXPECT_TRUE(EditorProjectChoice::searchesOther(kChoiceStudio, kHere));
    EXPECT_FALSE(EditorProjectChoice::searchesOther(kHere, kHere));
    EXPECT_FALSE(EditorProjectChoice::searchesOther(std::nullopt, kHere));
}

TEST(EditorProjectChoiceTest, TextsOfTheSearch) {
    // The query is quoted as typed, spaces included, although matching() trims it. With an empty
    // query the text names the administration instead.
    EXPECT_EQ(EditorProjectChoice::emptyText(QStringLiteral(" roof "), QStringLiteral("Studio")),
              QStringLiteral("Nothing matches \u201C roof \u201D."));
    EXPECT_EQ(EditorProjectChoice::emptyText(QString(), QStringLiteral("Studio")),
              QStringLiteral("Studio has no projects yet."));
    EXPECT_EQ(EditorProjectChoice::booksTitle({.id = QStringLiteral("x")}),
              QStringLiteral("Untitled"));
    EXPECT_EQ(EditorProjectChoice::booksTitle(kChoiceStudio), QStringLiteral("Studio"));
    // The client leads when there is one, with the project below it. Without a client the project
    // moves up and the subtitle stays empty, so the name does not appear twice.
    EXPECT_EQ(EditorProjectChoice::title(QStringLiteral("Facade"), QStringLiteral("Acme")),
              QStringLiteral("Acme"));
    EXPECT_EQ(EditorProjectChoice::subtitle(QStringLiteral("Facade"), QStringLiteral("Acme")),
              QStringLiteral("Facade"));
    EXPECT_EQ(EditorProjectChoice::title(QStringLiteral("Facade"), QString()),
              QStringLiteral("Facade"));
    EXPECT_EQ(EditorProjectChoice::subtitle(QStringLiteral("Facade"), QString()), QString());
}

TEST(EditorProjectChoiceTest, ChoosingPutsTheProjectOnTheDraftAndMovesOnlyForOtherBooks) {
    // Starts out as internal time, so the loop can show that choosing a project also clears
    // isInternal.
    TimeEntry draft = TimeEntry::makeInternal(QStringLiteral("Admin"), QStringLiteral("Here"),
                                              localTime(2026, 3, 4, 9));
    draft.endedAt = localTime(2026, 3, 4, 10);
    const Project harbour =
        choiceProject(QStringLiteral("S-9"), QStringLiteral("Harbour"), QStringLiteral("Port"));
    struct Case {
        const char* what;
        std::optional<Administration> searchIn;
        std::optional<Administration> movingTo;
    };
    // movingTo is set only when the searched administration differs from the open one, so picking
    // kHere by name gives the same result as picking none.
    const Case cases[] = {
        {"the open books", std::nullopt, std::nullopt},
        {"the open books picked by name", kHere, std::nullopt},
        {"another administration", kChoiceStudio, kChoiceStudio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditorProjectChoice::Choice choice =
            EditorProjectChoice::choose(draft, harbour, c.searchIn, kHere, 1234);
        EXPECT_EQ(choice.movingTo, c.movingTo);
        EXPECT_EQ(choice.draft.projectSerial, QStringLiteral("S-9"));
        EXPECT_EQ(choice.draft.projectName, QStringLiteral("Harbour"));
        EXPECT_EQ(choice.draft.clientName, QStringLiteral("Port"));
        EXPECT_FALSE(choice.draft.isInternal);
        // The last argument of choose() comes back as the time of the change, while the session's
        // start and end stay as they were.
        EXPECT_EQ(choice.draft.updatedAt, 1234);
        EXPECT_EQ(choice.draft.startedAt, draft.startedAt);
        EXPECT_EQ(choice.draft.endedAt, draft.endedAt);
    }
}

} // namespace
} // namespace vok
