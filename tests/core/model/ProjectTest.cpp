/*
 * Checks the project record: whether it has a real number or a LOCAL: placeholder, how numbers,
 * names and queries are compared, and how it is written to and read from JSON. A placeholder is
 * treated as no number by display, search and holds. Two projects with the same number are related
 * through their creation times in claim, so the default for a missing createdAt affects that
 * result too. ScopedClock sets the time where a default of now is checked.
 */
#include "RecordsTestSupport.h"

#include "model/Project.h"
#include "support/JsonRead.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

constexpr Instant t0 = 1'767'225'600; // 2026-01-01 00:00:00 UTC
const QString aUuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Fixes isActive to true and updatedAt to t0, so a test varies just the four arguments.
Project project(const QString& serial, const QString& name = QStringLiteral("Website"),
                const QString& client = QStringLiteral("Acme"), Instant createdAt = t0) {
    return Project{.serial = serial,
                   .name = name,
                   .clientName = client,
                   .isActive = true,
                   .updatedAt = t0,
                   .createdAt = createdAt};
}

TEST(Project, numberStateFollowsTheExactPlaceholderPrefix) {
    struct Case {
        QString serial;
        bool needsNumber;
    };
    // The prefix is compared exactly, capitals and position included, so "local:" or a leading
    // space makes an ordinary number. An empty serial also needs a number. id returns the serial
    // unchanged, placeholder or not, while displaySerial is blank for a placeholder.
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("LOCAL:") + aUuid, true},
        {QStringLiteral("LOCAL:"), true},
        {QStringLiteral("local:") + aUuid, false},
        {QStringLiteral(" LOCAL:") + aUuid, false},
        {QStringLiteral("P26001"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.toStdString());
        const Project p = project(c.serial);
        EXPECT_EQ(p.needsNumber(), c.needsNumber);
        EXPECT_EQ(p.isLinked(), !c.needsNumber);
        EXPECT_EQ(p.displaySerial(), c.needsNumber ? QString() : c.serial);
        EXPECT_EQ(p.id(), c.serial);
    }
}

TEST(Project, holdsComparesTrimmedUpperCasedNumbers) {
    struct Case {
        QString serial;
        QString number;
        bool holds;
    };
    // Both sides are normalised, so " p26001\n" becomes P26001, and straße-1 becomes STRASSE-1
    // because ß is upper-cased to SS. Blank numbers and placeholders are not held, even when both
    // texts are equal.
    const Case cases[] = {
        {QStringLiteral("P26001"), QStringLiteral("P26001"), true},
        {QStringLiteral("P26001"), QStringLiteral(" p26001\n"), true},
        {QStringLiteral(" p26001 "), QStringLiteral("P26001"), true},
        {QStringLiteral("P26001"), QStringLiteral("P26002"), false},
        {QStringLiteral("P26001"), QStringLiteral("  "), false},
        {QString(), QString(), false},
        {QStringLiteral("LOCAL:") + aUuid, QStringLiteral("LOCAL:") + aUuid, false},
        {QStringLiteral("STRASSE-1"), QStringLiteral("straße-1"), true},
        // The same text composed or decomposed is the same number.
        {QStringLiteral("E\u0301-1"), QStringLiteral("\u00E9-1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.serial + u'|' + c.number).toStdString());
        EXPECT_EQ(project(c.serial).holds(c.number), c.holds);
    }
    // Trimming also takes off the line separator U+2028, not just tabs and spaces.
    EXPECT_EQ(Project::normalizedNumber(u"\t ab-7 \u2028"), QStringLiteral("AB-7"));
}

TEST(Project, displayNameJoinsClientAndNameWhenTheClientIsNotEmpty) {
    EXPECT_EQ(project(QString(), QStringLiteral("Site"), QString()).displayName(),
              QStringLiteral("Site"));
    EXPECT_EQ(project(QString(), QStringLiteral("Site"), QStringLiteral("Acme")).displayName(),
              QStringLiteral("Acme \u00B7 Site"));
    // The client is tested for being empty, not blank: a single space still counts and gives two
    // spaces before the dot.
    EXPECT_EQ(project(QString(), QStringLiteral("Site"), QStringLiteral(" ")).displayName(),
              QStringLiteral("  \u00B7 Site"));
}

TEST(Project, localMakesAnActivePlaceholderNow) {
    ScopedClock clock(t0 + 3);
    const Project p = Project::local(QStringLiteral(" Name "), QStringLiteral("Client"));
    ASSERT_TRUE(p.serial.startsWith(QStringLiteral("LOCAL:")));
    // What follows the six characters of "LOCAL:" is a UUID in capitals, 36 characters with its 4
    // hyphens and no braces.
    const QString uuid = p.serial.mid(6);
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_EQ(uuid.count(u'-'), 4);
    // A second call gives another UUID, so two new local projects do not share an id.
    EXPECT_NE(p.serial, Project::local({}, {}).serial);
    EXPECT_EQ(p.name, QStringLiteral(" Name "));
    EXPECT_EQ(p.clientName, QStringLiteral("Client"));
    EXPECT_TRUE(p.isActive);
    EXPECT_EQ(p.updatedAt, t0 + 3);
    EXPECT_EQ(p.createdAt, t0 + 3);
    EXPECT_TRUE(p.needsNumber());
}

TEST(Project, claimAllowsOneSecondEitherWay) {
    struct Case {
        double mineMinusTheirs;
        Project::Claim claim;
    };
    // A difference of one second, inclusive, is the same lineage. At +1.5 this project was created
    // later and is the younger claim, at -1.5 the older.
    const Case cases[] = {
        {0, Project::Claim::sameLineage},    {1.0, Project::Claim::sameLineage},
        {-1.0, Project::Claim::sameLineage}, {1.5, Project::Claim::youngerClaim},
        {-1.5, Project::Claim::olderClaim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mineMinusTheirs);
        const Project theirs = project(QStringLiteral("P1"), {}, {}, t0);
        const Project mine = project(QStringLiteral("P1"), {}, {}, t0 + c.mineMinusTheirs);
        EXPECT_EQ(mine.claim(theirs), c.claim);
    }
}

TEST(Project, sameDetailsIgnoresSerialAndTimesButNotSpelling) {
    // The positional values follow the field order: serial, name, clientName, isActive, updatedAt,
    // createdAt. Reordering the fields would change what 1 and 2 mean here.
    const Project a{
        QStringLiteral("P1"), QStringLiteral("Site"), QStringLiteral("Acme"), true, 1, 2};
    EXPECT_TRUE(a.hasSameDetails({QStringLiteral("P2"), a.name, a.clientName, true, 5, 6}));
    EXPECT_FALSE(a.hasSameDetails({a.serial, QStringLiteral("Site "), a.clientName, true, 1, 2}));
    EXPECT_FALSE(a.hasSameDetails({a.serial, a.name, QStringLiteral("acme"), true, 1, 2}));
    EXPECT_FALSE(a.hasSameDetails({a.serial, a.name, a.clientName, false, 1, 2}));
}

TEST(Project, equalityAndHashCoverAllSixFields) {
    const Project a{QStringLiteral("P1"), QStringLiteral("n"), QStringLiteral("c"), true, 1, 2};
    // Each entry differs from a in one field, in field order.
    const Project changed[] = {
        {QStringLiteral("P2"), a.name, a.clientName, true, 1, 2},
        {a.serial, QStringLiteral("m"), a.clientName, true, 1, 2},
        {a.serial, a.name, QStringLiteral("d"), true, 1, 2},
        {a.serial, a.name, a.clientName, false, 1, 2},
        {a.serial, a.name, a.clientName, true, 9, 2},
        {a.serial, a.name, a.clientName, true, 1, 9},
    };
    for (const Project& b : changed) {
        EXPECT_NE(a, b);
        // Unequal values may share a hash in general, but these fixed ones are expected not to: a
        // field left out of qHash would make its pair equal.
        EXPECT_NE(qHash(a), qHash(b));
    }
}

TEST(Project, matchesNameClientAndOnlyARealNumber) {
    struct Case {
        QString serial;
        const char* query;
        bool matches;
    };
    const QString local = QStringLiteral("LOCAL:") + aUuid;
    // A blank query matches. Others are folded for case, accents and full width, then looked for
    // as one piece: "web shop" is not split into words, so it misses Website. For a placeholder
    // neither LOCAL nor the UUID is searched, but the name still is.
    const Case cases[] = {
        {QStringLiteral("P26001"), "", true},
        {QStringLiteral("P26001"), " \n\t", true},
        {QStringLiteral("P26001"), "p260", true},
        {QStringLiteral("P26001"), "ÉCOLE", true}, // client is "École Voltaire"
        {QStringLiteral("P26001"), "ecole volt", true},
        {QStringLiteral("P26001"), "ｗｅｂ", true}, // full-width query
        {QStringLiteral("P26001"), "web shop", false},
        {local, "local", false},
        {local, "6F9619FF", false},
        {local, "website", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Project p =
            project(c.serial, QStringLiteral("Website"), QStringLiteral("École Voltaire"));
        EXPECT_EQ(p.matches(QString::fromUtf8(c.query)), c.matches);
    }
}

TEST(ProjectJson, writesAllSixKeysAndReadsThemBack) {
    const Project p{
        QStringLiteral("P26001"), QStringLiteral("Site"), QString(), false, t0 + 60, t0};
    // The text is compared whole, so this fixes the key order, the presence of an empty clientName
    // and the UTC date form.
    EXPECT_EQ(test::compact(p.toJson(DateCoding::iso8601)),
              R"({"serial":"P26001","name":"Site","clientName":"","isActive":false,)"
              R"("updatedAt":"2026-01-01T00:01:00Z","createdAt":"2026-01-01T00:00:00Z"})");
    for (const DateCoding coding : {DateCoding::iso8601, DateCoding::secondsSince2001}) {
        EXPECT_EQ(Project::fromJson(test::objectOf(p.toJson(coding)), coding), p);
    }
}

TEST(ProjectJson, missingOptionalKeysTakeTheirDefaults) {
    // updatedAt falls back to the current time, so the clock must be set before reading. The
    // unknown key x is ignored.
    ScopedClock clock(t0 + 42);
    const Project p = Project::fromJson(test::objectOf(R"({"serial":"P1","name":"N","x":1})"),
                                        DateCoding::iso8601);
    EXPECT_EQ(p, (Project{.serial = QStringLiteral("P1"),
                          .name = QStringLiteral("N"),
                          .clientName = QString(),
                          .isActive = true,
                          .updatedAt = t0 + 42,
                          .createdAt = Project::unknownCreation}));
    // unknownCreation lies more than a second before t0, so such a record counts as the older
    // claim.
    EXPECT_EQ(p.claim(project(QStringLiteral("P1"))), Project::Claim::olderClaim);
}

TEST(ProjectJson, missingSerialOrNameOrAWrongTypeFails) {
    // serial and name are required. Other keys may be missing, but a present one with a wrong
    // value, such as a text for isActive or a date without a time, is an error and does not fall
    // back to the default.
    const char* bad[] = {
        R"({"name":"N"})",
        R"({"serial":"P1"})",
        R"({"serial":1,"name":"N"})",
        R"({"serial":"P1","name":"N","isActive":"yes"})",
        R"({"serial":"P1","name":"N","createdAt":"2026-01-01"})",
        R"({"serial":"P1","name":"N","clientName":null,"updatedAt":false})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(Project::fromJson(test::objectOf(json), DateCoding::iso8601), DecodingError);
    }
}

} // namespace
} // namespace vok
