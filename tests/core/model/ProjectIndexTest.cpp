/*
 * Checks text search over a list of projects. The index holds one folded key per project, and
 * matching looks for the trimmed and folded query as a substring of those keys, returning projects
 * in index order up to a limit. The fixture tests use a small hand-made list, and the last test
 * compares the search with QString::contains over many generated needles.
 */
#include "RecordsTestSupport.h"
#include "common/Records.h"

#include "model/ProjectIndex.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

using test::project;

QStringList serials(const QList<Project>& projects) {
    QStringList out;
    for (const Project& p : projects)
        out.append(p.serial.isEmpty() ? p.name : p.serial);
    return out;
}

// GoogleTest builds a new fixture for each test. The four projects cover a plain number, a
// placeholder number, a missing client and one client spelled in two cases.
class ProjectIndexTest : public testing::Test {
protected:
    ProjectIndex index{{
        project({.serial = QStringLiteral("P26001"),
                 .name = QStringLiteral("Website"),
                 .clientName = QStringLiteral("Café Noir")}),
        project({.serial = QStringLiteral("LOCAL:6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                 .name = QStringLiteral("Shop"),
                 .clientName = QStringLiteral("Acme")}),
        project({.serial = QStringLiteral("P26002"),
                 .name = QStringLiteral("Internal wiki"),
                 .clientName = QString()}),
        project({.serial = QStringLiteral("Q1"),
                 .name = QStringLiteral("Brochure"),
                 .clientName = QStringLiteral("ACME")}),
    }};
};

// A key has its two line breaks even when a field is blank: the placeholder number leaves the
// first line empty and the missing client the second. Café Noir becomes cafe noir, so accents go
// as well as capitals.
TEST_F(ProjectIndexTest, keysHoldNumberClientAndNameFoldedOnSeparateLines) {
    EXPECT_EQ(index.count(), 4);
    EXPECT_FALSE(index.isEmpty());
    EXPECT_EQ(index.keys(), (QStringList{QStringLiteral("p26001\ncafe noir\nwebsite"),
                                         QStringLiteral("\nacme\nshop"),
                                         QStringLiteral("p26002\n\ninternal wiki"),
                                         QStringLiteral("q1\nacme\nbrochure")}));
}

TEST_F(ProjectIndexTest, matchingFindsFoldedQueriesInIndexOrder) {
    struct Case {
        const char* query;
        QStringList expected;
    };
    const QString local = QStringLiteral("LOCAL:6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const Case cases[] = {
        {"acme", {local, QStringLiteral("Q1")}},
        {"  CAFE\t", {QStringLiteral("P26001")}},
        {"p2600", {QStringLiteral("P26001"), QStringLiteral("P26002")}},
        {"local", {}},                                 // a placeholder number is not searched
        {"noir website", {}},                          // fields do not run into each other...
        {"noir\nwebsite", {QStringLiteral("P26001")}}, // ...unless the query holds a line break
        {"ｓｈｏｐ", {local}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(serials(index.matching(QString::fromUtf8(c.query))), c.expected);
    }
}

TEST_F(ProjectIndexTest, emptyQueryGivesEveryProjectUpToTheLimit) {
    // The query is trimmed before it is tested for being empty, so a blank one lists the whole
    // index.
    EXPECT_EQ(index.matching(u" \n").size(), 4);
    EXPECT_EQ(serials(index.matching(u"", 2)),
              (QStringList{QStringLiteral("P26001"),
                           QStringLiteral("LOCAL:6F9619FF-8B86-D011-B42D-00C04FC964FF")}));
}

TEST_F(ProjectIndexTest, limitStopsAtTheFirstMatches) {
    // The letter e occurs in the keys of all four projects, so limit 1 has to cut the result to
    // the first in index order.
    EXPECT_EQ(serials(index.matching(u"e", 200)).size(), 4);
    EXPECT_EQ(serials(index.matching(u"e", 1)), QStringList{QStringLiteral("P26001")});
    EXPECT_EQ(serials(index.matching(u"acme", 1)).size(), 1);
}

TEST(ProjectIndex, emptyIndexFindsNothing) {
    const ProjectIndex empty(QList<Project>{});
    EXPECT_EQ(empty.count(), 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.matching(u"").isEmpty());
    EXPECT_TRUE(empty.matching(u"a", 200).isEmpty());
    EXPECT_TRUE(ProjectIndex().isEmpty());
}

} // namespace
} // namespace vok

namespace vok {
namespace {

using test::project;

// The vectorised scan must agree with a plain substring test on every key, for needles of
// every length and position, including ones that would run across two keys.
TEST(ProjectIndex, searchAgreesWithAPlainSubstringTest) {
    // The names hold runs of 0 to 10 letters a before "ba", which gives many near misses, and
    // every third project has no client.
    QList<Project> list;
    for (int i = 0; i < 60; ++i) {
        list.append(project({.serial = QStringLiteral("P%1").arg(i * 37),
                             .name = QStringLiteral("x%1ba%2").arg(QString(i % 11, u'a')).arg(i),
                             .clientName = i % 3 ? QStringLiteral("ab") : QString()}));
    }
    const ProjectIndex index(list);
    QStringList needles;
    const QString all = index.keys().join(u'\n');
    // Slices of 1, 4, 7, 10, 13 and 16 characters are cut from the joined keys. A slice that spans
    // the joining line break may occur in no single key, and the search must then find nothing.
    for (qsizetype start = 0; start < all.size(); start += 7) {
        for (qsizetype length = 1; length <= 17 && start + length <= all.size(); length += 3)
            needles.append(all.mid(start, length));
    }
    // Ten letters a fit only the names with i % 11 = 10, which are 10, 21, 32, 43 and 54, so limit
    // 5 is just reached. The null character is in no key.
    needles << QStringLiteral("aaaaaaaaaa") << QStringLiteral("ab\nx") << QString(QChar(u'\0'))
            << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("p");
    for (const QString& needle : std::as_const(needles)) {
        if (needle.trimmed() != needle || needle.isEmpty())
            continue; // queries are trimmed; compare like with like
        SCOPED_TRACE(needle.toStdString());
        for (const qsizetype limit : {qsizetype(1), qsizetype(5), qsizetype(200)}) {
            QList<Project> expected;
            // Walking the keys in order and stopping at the limit makes the comparison cover order
            // and cut-off as well as the matches.
            for (qsizetype i = 0; i < index.count() && expected.size() < limit; ++i) {
                if (index.keys().at(i).contains(needle))
                    expected.append(index.projects().at(i));
            }
            ASSERT_EQ(index.matching(needle, limit), expected) << "limit " << limit;
        }
    }
}

} // namespace
} // namespace vok
