// Every read of sessions gives back a note exactly as it was stored, whatever its length and
// encoding, whether it is the first text of the read or comes after many others: the rows of a
// read share blocks of memory that must always hold the text they are given.
#include "StoreTestSupport.h"

#include "common/StoreFixture.h"
#include "model/SearchRange.h"
#include "store/EntryStore.h"

#include <gmock/gmock.h>

#include <QHash>
#include <QStringList>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kDay = 1'749'940'200; // 00:30 on 15 June 2025 in Amsterdam
constexpr Instant kNow = 1'800'000'000;

// Exactly `bytes` bytes of UTF-8 after the word every note starts with: the filler character
// repeated, then plain letters up to the length.
QString noteOfBytes(int bytes, const char* filler) {
    std::string utf8 = "facade ";
    const std::size_t width = std::strlen(filler);
    while (utf8.size() + width <= std::size_t(bytes))
        utf8 += filler;
    utf8.append(std::size_t(bytes) - utf8.size(), 'x');
    return QString::fromStdString(utf8);
}

struct LongText {
    std::string name;
    QString note;
};

std::vector<LongText> longTexts() {
    std::vector<LongText> texts;
    for (const int bytes : {511, 512, 1024, 1025, 1500, 2047, 2048, 9000})
        for (const auto& [encoding, filler] :
             {std::pair{"ascii", "a"}, std::pair{"2-byte", "é"}, std::pair{"3-byte", "€"}})
            texts.push_back(
                {std::to_string(bytes) + " bytes " + encoding, noteOfBytes(bytes, filler)});
    return texts;
}

// A read path of the store: the sessions it gives for books whose sessions all started on
// kDay's day and match "facade".
struct ReadPath {
    const char* name;
    std::function<QList<TimeEntry>(EntryStore&)> read;
    bool inParts = false; // a long read may be taken in parts, by two connections or in turns
};

std::vector<ReadPath> readPaths() {
    return {
        {"recent sessions", [](EntryStore& s) { return s.recentEntries(5000); }, true},
        {"recent sessions, a few", [](EntryStore& s) { return s.recentEntries(40); }},
        {"a day", [](EntryStore& s) { return s.entries(kDay, vok::testing::amsterdam()); }},
        {"a range", [](EntryStore& s) { return s.entries(kDay - 86400, kDay + 86400); }, true},
        {"search through the index",
         [](EntryStore& s) {
             return s.search(QStringLiteral("facade"), SearchRange::all, kNow, 5000);
         },
         true},
        {"search by walking",
         [](EntryStore& s) { return s.search(QStringLiteral("fa"), SearchRange::all, kNow, 5000); },
         true},
        {"the whole books",
         [](EntryStore& s) {
             QList<TimeEntry> all;
             s.readLiveEntries([&](const QList<TimeEntry>& part) { all += part; });
             return all;
         },
         true},
        {"not handed in", [](EntryStore& s) { return s.entriesNeedingUpload(); }},
        {"changed since", [](EntryStore& s) { return s.entriesChanged(0, 5000); }},
    };
}

// `around` sessions with short notes start before the long notes and as many after them, with
// `between` short ones between two long ones, 20 s apart: in either order of a read a long note
// comes after as many rows.
QHash<QString, QString> saveBooks(EntryStore& store, const QStringList& longNotes, int around,
                                  int between = 0) {
    QList<TimeEntry> sessions;
    QHash<QString, QString> longById;
    const auto add = [&](const QString& note) {
        const int n = int(sessions.size()) + 1;
        TimeEntry e = session(n, kDay + n * 20.0, kDay + n * 20.0 + 10);
        e.note = note;
        sessions.append(e);
    };
    const auto shortNotes = [&](int count) {
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("facade %1").arg(sessions.size()));
    };
    const auto longOnes = [&] {
        for (qsizetype k = 0; k < longNotes.size(); ++k) {
            if (k > 0)
                shortNotes(between);
            add(longNotes[k]);
            longById.insert(sessions.last().id, longNotes[k]);
        }
    };
    shortNotes(around);
    longOnes();
    shortNotes(around);
    store.saveAll(sessions);
    return longById;
}

// Every session read, each long note exactly as saved.
void expectNotes(const QList<TimeEntry>& read, qsizetype rows,
                 const QHash<QString, QString>& longById) {
    ASSERT_EQ(read.size(), rows);
    qsizetype found = 0;
    for (const TimeEntry& e : read) {
        EXPECT_EQ(e.id.size(), 36);
        const auto expected = longById.constFind(e.id);
        if (expected == longById.cend()) {
            EXPECT_TRUE(e.note.startsWith(u"facade ")) << e.note.size();
            continue;
        }
        ++found;
        EXPECT_EQ(e.note.toStdU16String(), expected->toStdU16String());
        EXPECT_EQ(e.note.constData()[e.note.size()], QChar(0));
    }
    EXPECT_EQ(found, longById.size());
}

TEST(LongTextRead, EveryReadPathGivesBackANoteOfAnyLengthAndEncodingWherePlacedInTheRead) {
    for (const LongText& text : longTexts()) {
        for (const int around : {0, 12}) {
            SCOPED_TRACE(text.name + (around ? ", after a dozen rows" : ", first in the read"));
            vok::testing::TempStore books;
            const auto longById = saveBooks(*books.store, {text.note}, around);
            for (const ReadPath& path : readPaths()) {
                SCOPED_TRACE(path.name);
                expectNotes(path.read(*books.store), 1 + 2 * around, longById);
            }
        }
    }
}

TEST(LongTextRead, ALongReadSharedBetweenTwoConnectionsGivesBackEveryLongNote) {
    // Enough sessions for the reads that split between two connections, every one with a long
    // note: wherever a connection's part of a read begins, it begins with one. (Texts too long
    // to share a block are read alone, as the test above shows.)
    QStringList notes;
    for (int round = 0; round < 120; ++round)
        for (const LongText& text : longTexts())
            if (text.note.toUtf8().size() < 2048)
                notes.append(text.note);
    vok::testing::TempStore books;
    const auto longById = saveBooks(*books.store, notes, 0);
    for (const ReadPath& path : readPaths()) {
        if (!path.inParts)
            continue;
        SCOPED_TRACE(path.name);
        expectNotes(path.read(*books.store), notes.size(), longById);
    }
}

} // namespace
