/*
 * Checks that a packed list of sessions gives back, adds up, compares and shares exactly what a
 * plain QList of the same sessions holds. A seeded generator produces awkward sessions, which go
 * into the packed list one by one or as a whole list; the plain sessions or the packed list's own
 * id texts then serve as the expected answer. Reading back goes through a strict text comparison,
 * because ordinary equality cannot tell a null text from an empty one.
 */
#include "export/PackedEntries.h"
#include "common/Printers.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <random>

namespace vok {
namespace {

// Exactly the same, text by text (null-ness and every code unit), moment by moment.
void expectSame(const TimeEntry& read, const TimeEntry& put) {
    // QString's == takes null and empty for equal, so null-ness is compared by itself; a null note
    // read back as "" would otherwise pass.
    const auto sameText = [](const QString& a, const QString& b) {
        return a.isNull() == b.isNull() && a.toStdU16String() == b.toStdU16String();
    };
    EXPECT_TRUE(sameText(read.id, put.id)) << read.id.toStdString();
    EXPECT_TRUE(sameText(read.machineName, put.machineName));
    EXPECT_TRUE(sameText(read.projectSerial, put.projectSerial));
    EXPECT_TRUE(sameText(read.projectName, put.projectName));
    EXPECT_TRUE(sameText(read.clientName, put.clientName));
    EXPECT_TRUE(sameText(read.note, put.note)) << read.note.toStdString();
    EXPECT_TRUE(sameText(read.task, put.task));
    // Covers the times and flags, which the text checks above leave out.
    EXPECT_EQ(read, put);
}

// Sessions of every shape a file or a test may hand in: ids canonical, lower-case, malformed
// or absent; texts null, empty, repeated, unique, long or not Latin; times present or not.
class RandomSessions {
public:
    explicit RandomSessions(unsigned seed)
        : m_random(seed) {}

    // The UUIDs come from Qt and not from m_random, so a seed fixes the mix of shapes but not
    // those ids.
    TimeEntry next() {
        TimeEntry e;
        switch (pick(6)) {
        case 0:
        case 1:
        case 2:
            // QUuid writes lower-case hex, so the upper-case form needs this step; half of all
            // sessions get it.
            e.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            break;
        case 3:
            e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            break;
        case 4:
            // Only five different texts, so malformed ids also repeat within a list.
            e.id = QStringLiteral("not-a-uuid-%1").arg(pick(5));
            break;
        default:
            // The second text has the length and dashes of a UUID but ends in G, which is no hex
            // digit.
            e.id = pick(2) ? QString() : QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000G");
        }
        e.machineName = text({QStringLiteral("Studio PC"), QStringLiteral("Laptop")});
        e.projectSerial = text({QStringLiteral("P-1"), QStringLiteral("P-2")});
        e.projectName = text({QStringLiteral("Facade"), QStringLiteral("Caf\u00E9")});
        e.clientName = text({QStringLiteral("Acme"), QStringLiteral("\U0001F600 Inc")});
        e.note = text({QStringLiteral("Drawings")});
        e.task = text({QStringLiteral("Design")});
        // Whole seconds plus a quarter are exact in a double, so the equality checks on times need
        // no tolerance.
        e.startedAt = double(pick(1'000'000)) + 0.25;
        e.createdAt = e.startedAt - pick(100);
        e.updatedAt = e.startedAt + pick(100);
        // One session in four stays open, without an end.
        if (pick(4))
            e.endedAt = e.startedAt + double(pick(10'000));
        // Set whether or not the session has ended, so a pause can even lie after the end.
        if (pick(3) == 0)
            e.pausedAt = e.startedAt + 5;
        e.pausedSeconds = double(pick(50));
        if (pick(3) == 0)
            e.uploadedAt = e.updatedAt;
        if (pick(5) == 0)
            e.deletedAt = e.updatedAt + 1;
        e.isInternal = pick(4) == 0;
        return e;
    }

private:
    // below must not be zero; the result runs from 0 to below - 1.
    unsigned pick(unsigned below) { return unsigned(m_random() % below); }
    QString text(std::initializer_list<QString> repeating) {
        switch (pick(6)) {
        case 0:
            return QString();
        case 1:
            // Empty but not null, unlike the case above.
            return QString::fromUtf8("", 0);
        case 2:
            return QStringLiteral("unique %1 \u00E9\u20AC").arg(m_random());
        case 3:
            // Up to 2999 copies of one letter; a length of 0 is possible too.
            return QString(int(pick(3000)), QChar(u'a' + pick(26)));
        default:
            // Two cases of six land here, so the given texts recur often across sessions.
            return *(repeating.begin() + pick(unsigned(repeating.size())));
        }
    }

    std::mt19937 m_random;
};

TEST(PackedEntries, GiveBackEverySessionExactlyAsItWentIn) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        RandomSessions random(seed);
        QList<TimeEntry> put;
        PackedEntries packed;
        for (int i = 0; i < 4200; ++i) { // past one chunk of rows
            put.append(random.next());
            packed.append(put.back());
        }
        ASSERT_EQ(packed.size(), put.size());
        // Summed row by row from the plain sessions, as the reference for the packed total.
        double seconds = 0;
        for (qsizetype i = 0; i < put.size(); ++i) {
            expectSame(packed.at(i), put[i]);
            EXPECT_EQ(packed.id(i).toStdU16String(), put[i].id.toStdU16String());
            EXPECT_EQ(packed.startedAt(i), put[i].startedAt);
            EXPECT_EQ(packed.endedAt(i), put[i].endedAt);
            // 2'000'000 lies after every generated time: the latest end possible is 999'999.25 +
            // 9'999 = 1'009'998.25.
            seconds += put[i].duration(2'000'000);
        }
        // Allows a few units in the last place, so the packed total may add up in another order.
        EXPECT_DOUBLE_EQ(packed.seconds(2'000'000), seconds);
        EXPECT_EQ(packed, put);
        // A list packed in one go must equal one built by appending.
        EXPECT_EQ(PackedEntries(put), packed);
        EXPECT_EQ(packed.toList(), put);
    }
}

TEST(PackedEntries, IdsCompareAsTheirTexts) {
    RandomSessions random(9);
    PackedEntries packed;
    for (int i = 0; i < 300; ++i) {
        TimeEntry e = random.next();
        // Row 9 takes the id of row 0, row 19 that of row 10, and so on; random ids alone would
        // give few equal pairs of UUIDs.
        if (i % 10 == 9) // the same id again, in either form
            e.id = packed.id(i - 9);
        packed.append(e);
    }
    for (qsizetype i = 0; i < packed.size(); ++i) {
        // Steps of 7 keep the number of pairs down and still meet the repeated ids, such as row 9
        // against row 0.
        for (qsizetype j = 0; j < packed.size(); j += 7) {
            EXPECT_EQ(packed.sameId(i, j), packed.id(i) == packed.id(j)) << i << ' ' << j;
            EXPECT_EQ(packed.idLess(i, j), packed.id(i) < packed.id(j)) << i << ' ' << j;
        }
    }
}

TEST(PackedEntries, PicksAndCopiesShareUntilOneChanges) {
    RandomSessions random(3);
    QList<TimeEntry> put;
    for (int i = 0; i < 50; ++i)
        put.append(random.next());
    PackedEntries all(put);
    // Out of order, with 3 twice and both ends of the list (0 and 49), so a pick must keep the
    // given order and its duplicates.
    const std::vector<std::uint32_t> positions{7, 3, 3, 49, 0};
    const PackedEntries some = all.picked(positions);
    ASSERT_EQ(some.size(), 5);
    for (std::size_t k = 0; k < positions.size(); ++k)
        expectSame(some.at(qsizetype(k)), put[positions[k]]);
    // A pick of a pick takes the first pick's positions.
    EXPECT_EQ(some.picked({4, 0}), (QList<TimeEntry>{put[0], put[7]}));

    // Changing one copy leaves the other, and the picks, as they were.
    PackedEntries copy = all;
    const TimeEntry added = random.next();
    copy.append(added);
    PackedEntries grown = some;
    // Appending to a pick must add after its five rows, not after the fifty it was picked from.
    grown.append(added);
    EXPECT_EQ(all, put);
    EXPECT_EQ(copy, put + QList<TimeEntry>{added});
    EXPECT_EQ(some.size(), 5);
    EXPECT_EQ(grown, (QList<TimeEntry>{put[7], put[3], put[3], put[49], put[0], added}));
    // Clearing the copy must not empty the list it was copied from.
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(all, put);
    EXPECT_TRUE(all.picked({}).isEmpty());
}

} // namespace
} // namespace vok
