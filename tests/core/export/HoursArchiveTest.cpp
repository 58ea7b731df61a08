/*
 * Checks how an hours archive is encoded, written to a device and read back, and how unusable
 * input is refused. sampleArchive() builds in memory what the stored fixture holds as bytes, so
 * the two have to change together. changed() makes damaged variants of the fixture by replacing
 * text, and readFailure() turns the error thrown by a read into a reason that can be compared.
 * Later tests move from byte arrays to devices and real files, where size limits, progress reports
 * and special files come into play.
 */
#include "export/HoursArchive.h"
#include "Sessions.h"
#include "common/Printers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vok {
namespace {

using testing::at;
using testing::fixture;
using testing::session;

using Reason = HoursArchive::ReadError::Reason;

// The archive of the fixture file: "/" in names, a task list, one finished session.
HoursArchive sampleArchive() {
    // The two times give a session of an hour and a half. The start also stands as text in the
    // fixture, where a later test swaps it for malformed times.
    TimeEntry entry = session("6F9619FF-8B86-D011-B42D-00C04FC964FF", "2024-03-05T09:00:00Z",
                              "2024-03-05T10:30:00Z");
    entry.note = QStringLiteral("n/a");
    entry.task = QStringLiteral("Design");
    // The damage tests search the fixture for this number as text. With another value here and in
    // the fixture, their replacements would find nothing to change.
    entry.pausedSeconds = 120;
    entry.uploadedAt = at("2024-03-06T08:00:00Z");
    const Project project{QStringLiteral("P24001"),   QStringLiteral("Website / shop"),
                          QStringLiteral("Acme"),     false,
                          at("2024-03-01T12:00:00Z"), at("2024-01-02T08:00:00Z")};
    return HoursArchive(QStringLiteral("Studio A/B"), QStringLiteral("Anna's Mac"), {project},
                        {entry},
                        TaskList(true, {QStringLiteral("Design")}, at("2024-02-01T00:00:00Z")),
                        at("2024-03-07T16:45:00Z"));
}

// The fixture with one text replaced.
QByteArray changed(const char* from, const char* to) {
    QByteArray data = fixture("archive.vok");
    const qsizetype i = data.indexOf(from);
    // Replaces the first occurrence and no other. If the text is absent the fixture comes back as
    // it was, and a test that expects a refusal then fails in readFailure() instead of passing by
    // accident.
    if (i >= 0)
        data.replace(i, qsizetype(qstrlen(from)), to);
    return data;
}

Reason readFailure(const QByteArray& data) {
    try {
        HoursArchive::read(data);
    } catch (const HoursArchive::ReadError& error) {
        return error.reason();
    }
    // Reached when the read succeeded. The recorded failure is what matters: the value returned
    // below is one that many callers expect, so their comparison alone would let a successful read
    // pass.
    ADD_FAILURE() << "read did not fail";
    return Reason::notAnArchive;
}

TEST(HoursArchive, KeepsOnlyFinishedSessions) {
    const TimeEntry open =
        session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T11:00:00Z", nullptr);
    const TimeEntry done = session("0A1B2C3D-0000-4000-8000-000000000002", "2024-03-05T09:00:00Z",
                                   "2024-03-05T18:00:00Z");
    // The constructor drops sessions without an end, so the open one is gone before anything is
    // counted or encoded. Tests that need an open session in an archive assign the entries field
    // instead.
    const HoursArchive archive(QStringLiteral("A"), QStringLiteral("M"), {}, {open, done},
                               std::nullopt, 0);
    EXPECT_EQ(archive.kind, QStringLiteral("vok-hours"));
    EXPECT_EQ(archive.format, 1);
    ASSERT_EQ(archive.entries, QList<TimeEntry>{done});
    // One session from 09:00 to 18:00 is 9 hours, or 32,400 seconds. The open session adds nothing
    // to the total.
    EXPECT_EQ(archive.seconds(), 9 * 3600);
}

TEST(HoursArchive, SpanIsEarliestAndLatestStart) {
    const TimeEntry nine = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T09:00:00Z",
                                   "2024-03-05T18:00:00Z");
    const TimeEntry eleven = session("0A1B2C3D-0000-4000-8000-000000000002", "2024-03-05T11:00:00Z",
                                     "2024-03-05T12:00:00Z");
    // The later session comes first, so a span taken from the first and last list positions would
    // come out reversed. The upper bound is the latest start, 11:00, even though the other session
    // runs on until 18:00.
    const HoursArchive archive(QString(), QString(), {}, {eleven, nine}, std::nullopt, 0);
    EXPECT_EQ(archive.span(),
              (HoursArchive::Span{at("2024-03-05T09:00:00Z"), at("2024-03-05T11:00:00Z")}));
    const HoursArchive empty(QString(), QString(), {}, {}, std::nullopt, 0);
    // Without sessions there is no span at all, which differs from a span that starts and ends at
    // zero.
    EXPECT_EQ(empty.span(), std::nullopt);
    EXPECT_EQ(empty.seconds(), 0);
}

TEST(HoursArchive, EncodesToTheFixtureAndReadsBackEqual) {
    const HoursArchive archive = sampleArchive();
    const QByteArray data = archive.encoded();
    // Compares bytes, not meaning: a change in key order, spacing or escaping fails here even if
    // the result could still be read.
    EXPECT_EQ(data, fixture("archive.vok"));
    EXPECT_EQ(HoursArchive::read(data), archive);
}

TEST(HoursArchive, WrittenAsSessionsComeItHasTheBytesOfTheWholeEncoding) {
    const HoursArchive sample = sampleArchive();
    QList<TimeEntry> many;
    for (int i = 0; i < 300; ++i) {
        TimeEntry e = sample.entries.first();
        // Pads the counter with zeros to the twelve digits of the last UUID group, so 7 becomes
        // 000000000007 and the ids stay distinct and well formed.
        e.id = QStringLiteral("6F9619FF-8B86-D011-B42D-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Start and end move back by the same two hours per step, which keeps the length of every
        // session and gives each its own start.
        e.startedAt -= i * 7200.0;
        *e.endedAt -= i * 7200.0;
        // Alternates empty notes with one that needs escaping for its line break and quotes and
        // holds a character outside ASCII.
        e.note = i % 2 ? QString() : QStringLiteral("line\nbreak \"quoted\" \u00E6");
        many.append(e);
    }
    TimeEntry open = sample.entries.first();
    open.endedAt.reset();
    struct Case {
        const char* name;
        QList<QList<TimeEntry>> parts; // as the source hands them over
        bool withTasks;
    };
    // The uneven case splits 300 sessions into 1, 120, 0 and 179. The empty part in the middle
    // must leave no trace in the separators between sessions, and the cases without any finished
    // session must still give a complete document.
    const Case cases[] = {
        {"no sessions", {}, true},
        {"only an open session", {{open}}, false},
        {"one session", {sample.entries.toList()}, true},
        {"many in uneven parts", {many.mid(0, 1), many.mid(1, 120), {}, many.mid(121)}, true},
        {"an open one among them", {many.mid(0, 10), {open}, many.mid(10, 5)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TimeEntry> all;
        for (const QList<TimeEntry>& part : c.parts)
            all += part;
        HoursArchive header = sample;
        // write() gets its sessions from the callback. With the list cleared, the header can
        // contribute nothing but names, projects, tasks and the time of export.
        header.entries.clear();
        if (!c.withTasks)
            header.tasks.reset();
        HoursArchive whole = header;
        // Passing the sessions through the constructor filters out the open ones, which gives the
        // list that the piecewise write is expected to arrive at by itself.
        whole.entries = HoursArchive(QString(), QString(), {}, all, std::nullopt, 0).entries;

        QBuffer device;
        device.open(QIODevice::WriteOnly);
        // Control runs both ways: write() calls this function once it is ready for sessions, and
        // the function calls take() with one part after another. The whole list therefore never
        // has to be in memory for a write.
        const qsizetype written = header.write(device, [&](const auto& take) {
            for (const QList<TimeEntry>& part : c.parts)
                take(part);
        });
        // The count returned is of sessions written, not of those handed over. In the last case 16
        // are handed over and 15 are written.
        EXPECT_EQ(written, whole.entries.size());
        EXPECT_EQ(device.data(), whole.encoded());
    }
}

TEST(HoursArchive, AWriteThatTheDeviceRefusesFails) {
    const HoursArchive archive = sampleArchive();
    QBuffer device; // never opened for writing
    // A device that takes no bytes has to surface as an exception. A normal return would tell the
    // caller that a complete file exists.
    EXPECT_THROW(archive.write(device, [&](const auto& take) { take(archive.entries.toList()); }),
                 vok::Error);
}

TEST(HoursArchive, NothingIsWrittenThatNoVokWouldOpen) {
    const HoursArchive archive = sampleArchive();
    const QByteArray whole = archive.encoded();
    const auto write = [&](qint64 limit) {
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        archive.write(
            device, [&](const auto& take) { take(archive.entries.toList()); }, limit);
        return device.data();
    };
    // The limit is inclusive: a file of exactly that many bytes is written, while one byte less
    // makes the same archive fail below. The archive still holds its own entries here, and they do
    // not appear a second time.
    EXPECT_EQ(write(whole.size()), whole);
    try {
        write(whole.size() - 1);
        ADD_FAILURE() << "wrote past the limit";
    } catch (const vok::Error& error) {
        // The sentence names the general limit of 2 GB, although the limit passed in this call is
        // just one byte below the size of a small sample.
        EXPECT_EQ(error.description(), QStringLiteral("These hours are too many for one file: Vok "
                                                      "opens files of up to 2 GB."));
    }
}

TEST(HoursArchive, EqualityComparesTextsByCanonicalEquivalence) {
    HoursArchive precomposed = sampleArchive();
    HoursArchive decomposed = precomposed;
    // U+00E9 is one code point, while the other spelling is a plain e followed by the combining
    // accent U+0301. QString's own comparison tells them apart, so the archive's equality has to
    // go further than that.
    precomposed.administrationName = QStringLiteral("Caf\u00E9");
    decomposed.administrationName = QStringLiteral("Cafe\u0301");
    precomposed.machineName = QStringLiteral("Zo\u00EB's Mac");
    decomposed.machineName = QStringLiteral("Zoe\u0308's Mac");
    EXPECT_EQ(precomposed, decomposed);
    // Dropping the accent altogether gives a different text. Equivalence covers the spelling of a
    // character, not the loss of its marks.
    decomposed.machineName = QStringLiteral("Zoe's Mac");
    EXPECT_NE(precomposed, decomposed);
}

TEST(HoursArchive, WithoutTasksHasNoTasksKeyAndNullReadsAsAbsent) {
    HoursArchive archive = sampleArchive();
    archive.tasks.reset();
    const QByteArray data = archive.encoded();
    EXPECT_FALSE(data.contains("\"tasks\""));
    EXPECT_EQ(HoursArchive::read(data), archive);

    QByteArray withNull = data;
    // The last closing brace belongs to the outermost object, so the new key lands at the top
    // level. The leading comma is valid because other keys come before it.
    withNull.insert(withNull.lastIndexOf('}'), ",\"tasks\":null");
    EXPECT_EQ(HoursArchive::read(withNull).tasks, std::nullopt);
}

TEST(HoursArchive, ReadingKeepsOpenSessionsAsStored) {
    HoursArchive archive = sampleArchive();
    QList<TimeEntry> entries = archive.entries.toList();
    entries.first().endedAt.reset();
    entries.first().deletedAt = at("2024-03-06T00:00:00Z");
    // Assigning the field goes around the constructor's filter. Neither encoding nor reading
    // applies that filter again, so the open and deleted session has to survive the round trip.
    archive.entries = entries;
    EXPECT_EQ(HoursArchive::read(archive.encoded()), archive);
}

TEST(HoursArchive, FormatAndKindDecide) {
    EXPECT_EQ(readFailure(changed("\"format\" : 1", "\"format\" : 2")), Reason::newerFormat);
    // Zero is accepted and kept as read, while 2 is refused as newer. The number sets an upper
    // bound and need not match exactly.
    EXPECT_EQ(HoursArchive::read(changed("\"format\" : 1", "\"format\" : 0")).format, 0);
    EXPECT_EQ(readFailure(changed("\"vok-hours\"", "\"vok-studio-invite\"")), Reason::notAnArchive);
    // A broken document is not an archive even when its format is newer.
    EXPECT_EQ(readFailure(changed("\"format\" : 1,", "\"format\" : 2, \"entries\" : 3,")),
              Reason::notAnArchive);
}

TEST(HoursArchive, AnythingThatDoesNotDecodeIsNotAnArchive) {
    // Each text is complete as far as it goes, so the reason must not be the one for a truncated
    // file. Of the numbers, 1e300 fits a double but no 64-bit integer, while 1e400 and 1e999
    // exceed even a double. A second entries key is refused instead of one silently winning over
    // the other, and an extra brace after the end is refused as well.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        R"({"kind":"vok-hours"})",
        changed("\"machineName\" : \"Anna's Mac\",", ""),
        changed("\"format\" : 1", "\"format\" : 1.5"),
        changed("\"format\" : 1", "\"format\" : \"1\""),
        changed("\"format\" : 1", "\"format\" : 1e400"),
        changed("\"pausedSeconds\" : 120", "\"pausedSeconds\" : -1"),
        changed("\"pausedSeconds\" : 120", "\"pausedSeconds\" : 1e300"),
        changed("\"pausedSeconds\" : 120", "\"pausedSeconds\" : 1e999"),
        changed("2024-03-05T09:00:00Z", "2024-03-05T09:00:00"),
        changed("2024-03-05T09:00:00Z", "10000-01-01T00:00:00Z"),
        // An id that is not text is damage, not a row kept as stored.
        changed("\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"", "7"),
        fixture("archive.vok") + "}",
        changed("\"entries\" : [", "\"entries\" : [], \"entries\" : ["),
        changed("\"entries\" : [", "\"entries\" : 3, \"other\" : ["),
        changed("\"entries\" : [", "\"entries\" : [ 1, "),
    };
    for (const QByteArray& data : cases)
        EXPECT_EQ(readFailure(data), Reason::notAnArchive) << data.left(80).toStdString();
}

// A copy or download that stopped early: cut anywhere after its first brace, it is a Vok file
// that is incomplete, never some other kind of file.
TEST(HoursArchive, AFileCutShortAnywhereIsIncomplete) {
    const QByteArray whole = fixture("archive.vok");
    // The position just after the closing brace. Whatever follows it in the fixture carries no
    // data, so cuts beyond this point are left out of the loop.
    const qsizetype closed = whole.lastIndexOf('}') + 1;
    for (qsizetype length = 1; length < closed; ++length)
        EXPECT_EQ(readFailure(whole.left(length)), Reason::incomplete) << length;
    EXPECT_EQ(readFailure(R"({"kind":"vok-hours)"), Reason::incomplete);
    EXPECT_EQ(readFailure("  {"), Reason::incomplete);
    // A text whose closing quote is lost runs to the end just the same.
    EXPECT_EQ(readFailure(changed("\"note\" : \"n/a\"", "\"note\" : \"n/a\\")), Reason::incomplete);
    // Nothing read as an object at all: no sign of a Vok file.
    for (const QByteArray& data : {QByteArray(""), QByteArray("  "), QByteArray("[{")})
        EXPECT_EQ(readFailure(data), Reason::notAnArchive) << data.toStdString();
    // The tail it lost was only blanks: whole.
    EXPECT_NO_THROW(HoursArchive::read(whole.left(closed)));
}

TEST(HoursArchive, ASessionWhoseIdIsNotAUuidIsSkippedAndCounted) {
    const TimeEntry first = session("0A1B2C3D-0000-4000-8000-000000000001", "2024-03-05T09:00:00Z",
                                    "2024-03-05T10:00:00Z");
    const TimeEntry last = session("0a1b2c3d-0000-4000-8000-000000000002", "2024-03-06T09:00:00Z",
                                   "2024-03-06T10:00:00Z");
    QList<TimeEntry> entries{first};
    // Rows the store keeps as their stored text: they travel in the file as they are.
    for (const char* id : {"row-7", "", "{0A1B2C3D-0000-4000-8000-000000000003}"}) {
        TimeEntry row = first;
        row.id = QString::fromLatin1(id);
        entries.append(row);
    }
    entries.append(last);
    const HoursArchive written(QStringLiteral("Studio"), QStringLiteral("Mac"), {}, entries,
                               std::nullopt, at("2024-03-07T00:00:00Z"));

    // Five sessions are written, since the constructor looks at the end time and not at the id.
    // Reading splits them into two usable ones and three that are merely counted.
    const HoursArchive read = HoursArchive::read(written.encoded());
    ASSERT_EQ(read.entries.size(), 2);
    EXPECT_EQ(read.entries[0], first);
    // The id was written in lower case and comes back in upper case, so later comparisons by id
    // see a single spelling.
    EXPECT_EQ(read.entries[1].id, u"0A1B2C3D-0000-4000-8000-000000000002"); // either case reads
    EXPECT_EQ(read.unreadableEntries, 3);
    EXPECT_EQ(HoursArchive::read(fixture("archive.vok")).unreadableEntries, 0);
}

TEST(HoursArchive, ErrorsSayTheirSentences) {
    EXPECT_EQ(HoursArchive::ReadError(Reason::notAnArchive).description(),
              QStringLiteral("This is not a Vok file with hours in it."));
    EXPECT_EQ(HoursArchive::ReadError(Reason::newerFormat).description(),
              QStringLiteral("This file was written by a newer Vok. Update Vok, then open it "
                             "again."));
    // Never "not Vok's": Vok itself may have written a file this large.
    EXPECT_EQ(HoursArchive::ReadError(Reason::tooLarge).description(),
              QStringLiteral("This file is too large to open: Vok opens files of up to 2 GB."));
    EXPECT_EQ(HoursArchive::ReadError(Reason::tooLarge), HoursArchive::ReadError(Reason::tooLarge));
    EXPECT_EQ(HoursArchive::ReadError(Reason::incomplete).description(),
              QStringLiteral("This Vok file is incomplete or damaged."));
}

TEST(HoursArchive, EverySizeRefusalSaysTheLimitItApplies) {
    // In the units the desktop's file managers show a file's size in (thousands): a file the
    // file manager calls "2.1 GB" is refused, one of "1.9 GB" is not.
    EXPECT_EQ(HoursArchive::sizeLimit, qint64(2) * 1000 * 1000 * 1000);
    EXPECT_EQ(HoursArchive::sizeLimitText(), QStringLiteral("2 GB"));
    // Built from the limit's own text, so a refusal with a figure of its own would fail once the
    // limit changes.
    const QString says = QStringLiteral("up to ") + HoursArchive::sizeLimitText() + u'.';
    EXPECT_TRUE(HoursArchive::ReadError(Reason::tooLarge).description().endsWith(says));
    const HoursArchive archive = sampleArchive();
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    try {
        archive.write(
            device, [&](const auto& take) { take(archive.entries.toList()); }, 10);
        ADD_FAILURE() << "wrote past the limit";
    } catch (const vok::Error& error) {
        EXPECT_TRUE(error.description().endsWith(says)) << error.description().toStdString();
    }
}

TEST(HoursArchive, AReadIsFollowedPieceByPieceAndStopsWhenNoLongerWanted) {
    // Some megabytes, read in pieces of one.
    const HoursArchive sample = sampleArchive();
    HoursArchive big = sample;
    QList<TimeEntry> entries;
    for (int i = 0; i < 400; ++i) {
        TimeEntry e = sample.entries.first();
        e.id = QStringLiteral("6F9619FF-8B86-D011-B42D-%1").arg(i, 12, 10, QLatin1Char('0'));
        e.note = QString(6000, u'n'); // many bytes from few sessions
        e.startedAt -= i * 7200.0;
        *e.endedAt -= i * 7200.0;
        entries.append(e);
    }
    big.entries = entries;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("march.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray bytes = big.encoded();
    ASSERT_EQ(out.write(bytes), bytes.size());
    // QFile buffers what is written. Closing it puts all the bytes on disk before readFile() opens
    // the same path.
    out.close();
    // 2 << 20 is 2,097,152 bytes, and 400 notes of 6,000 letters alone make 2,400,000. That is
    // more than two pieces of a megabyte, which the count of reports below relies on.
    ASSERT_GT(bytes.size(), 2 << 20);

    std::vector<std::pair<qint64, qint64>> told;
    // Receives the bytes read so far and the size of the file. Returning true asks for the next
    // piece.
    const auto follow = [&](qint64 read, qint64 size) {
        told.emplace_back(read, size);
        return true;
    };
    EXPECT_EQ(HoursArchive::readFile(path, HoursArchive::sizeLimit, follow), big);
    ASSERT_GE(told.size(), 3u);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, bytes.size());
        EXPECT_LE(told[i].first, bytes.size());
        if (i > 0) {
            EXPECT_GE(told[i].first, told[i - 1].first);
        }
    }
    // The last report equals the full size, so a progress display driven by it ends at its
    // maximum.
    EXPECT_EQ(told.back().first, bytes.size());

    // Not wanted after the second piece: the read goes no further.
    int asked = 0;
    qint64 readWhenStopped = 0;
    const auto stopSoon = [&](qint64 read, qint64) {
        readWhenStopped = read;
        // The first call makes asked 1 and returns true; the second makes it 2 and returns false.
        // The counter is captured by reference, so it counts correctly even if the function object
        // is copied.
        return ++asked < 2;
    };
    EXPECT_THROW(HoursArchive::readFile(path, HoursArchive::sizeLimit, stopSoon),
                 HoursArchive::Stopped);
    // After a refusal the callback is not asked again, and the read ends with a type of its own,
    // so callers can tell a cancelled read from a damaged file.
    EXPECT_EQ(asked, 2);
    EXPECT_LT(readWhenStopped, bytes.size());
}

TEST(HoursArchive, SizeLimitIsCheckedBeforeDecoding) {
    // The archive of a million sessions, as this program writes it, is some 538 MB.
    EXPECT_GE(HoursArchive::sizeLimit, 3 * qint64(538'000'000));
    // Padded with blanks to exactly the limit: still read; one byte more is too large.
    QByteArray data = fixture("archive.vok");
    data.append(QByteArray(4096, ' '));
    QBuffer device(&data);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(HoursArchive::read(device, data.size()), sampleArchive());
    // The read before this consumed the device. Without going back to the start, the next one
    // would begin at the end of the data.
    ASSERT_TRUE(device.seek(0));
    try {
        HoursArchive::read(device, data.size() - 1);
        ADD_FAILURE() << "read past the limit";
    } catch (const HoursArchive::ReadError& error) {
        EXPECT_EQ(error.reason(), Reason::tooLarge);
    }
}

TEST(HoursArchive, ReadsAsItComesWhatItWrote) {
    // Over a megabyte, so values straddle the pieces the file is read in; texts that look like
    // the file's own syntax inside strings.
    const HoursArchive sample = sampleArchive();
    HoursArchive written = sample;
    written.entries.clear();
    for (int i = 0; i < 5000; ++i) {
        TimeEntry e = sample.entries.first();
        e.id = QStringLiteral("6F9619FF-8B86-D011-B42D-%1").arg(i, 12, 10, QLatin1Char('0'));
        e.startedAt -= i * 7200.0;
        *e.endedAt -= i * 7200.0;
        // Two sessions in three carry braces, brackets, an escaped quote and a backslash inside a
        // string. A reader that looked for structure without tracking strings would end the
        // session too early.
        e.note = i % 3 ? QStringLiteral("{[\\\"]}, \u00E6 \n") : QString();
        e.projectName = QStringLiteral("Project %1").arg(i % 7);
        written.entries.append(e);
    }
    const QByteArray bytes = written.encoded();
    ASSERT_GT(bytes.size(), 1 << 21);
    EXPECT_EQ(HoursArchive::read(bytes), written);
    // Compact JSON, as another tool may rewrite it, reads the same.
    EXPECT_EQ(HoursArchive::read(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact)),
              written);
}

TEST(HoursArchive, KindPeeksAtTheKindKeyOnly) {
    // Deciding the kind needs neither the remaining keys nor a known format: an object with just
    // the kind is enough, and format 99 does not matter. The value is compared exactly, so
    // capitals make it unknown, as does a value that is not text.
    const struct {
        QByteArray data;
        HoursArchive::FileKind kind;
    } cases[] = {
        {fixture("archive.vok"), HoursArchive::FileKind::hours},
        {R"({"kind":"vok-hours"})", HoursArchive::FileKind::hours},
        {R"({"kind":"vok-studio-invite","format":99})", HoursArchive::FileKind::invitation},
        {changed("\"vok-hours\"", "\"vok-studio-invite\""), HoursArchive::FileKind::invitation},
        {R"({"kind":"VOK-HOURS"})", HoursArchive::FileKind::unknown},
        {R"({"kind":1})", HoursArchive::FileKind::unknown},
        {R"({"kind":null})", HoursArchive::FileKind::unknown},
        {R"({"format":1})", HoursArchive::FileKind::unknown},
        {R"(["vok-hours"])", HoursArchive::FileKind::unknown},
        {"kind: vok-hours", HoursArchive::FileKind::unknown},
        {"", HoursArchive::FileKind::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoursArchive::kindOf(c.data), c.kind) << c.data.left(60).toStdString();
}

// Gives each test a temporary directory of its own, since GoogleTest builds a new fixture object
// per test and QTemporaryDir removes its directory when destroyed. loadFailure() does for paths
// what readFailure() does for bytes; errors of other types pass through it and fail the test.
class HoursArchiveFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    Reason loadFailure(const QString& file) {
        try {
            HoursArchive::fileData(file);
        } catch (const HoursArchive::ReadError& error) {
            return error.reason();
        }
        ADD_FAILURE() << "fileData did not fail";
        return Reason::notAnArchive;
    }

    QTemporaryDir dir;
};

TEST_F(HoursArchiveFile, ReadsARegularFileWhole) {
    QFile file(path("hours.vok"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixture("archive.vok"));
    file.close();
    EXPECT_EQ(HoursArchive::fileData(file.fileName()), fixture("archive.vok"));
}

TEST_F(HoursArchiveFile, RefusesWhatIsNotARegularFile) {
    EXPECT_EQ(loadFailure(dir.path()), Reason::notAnArchive);
    // A named pipe with no writer must neither hang nor be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.vok")).constData(), 0600), 0);
    EXPECT_EQ(loadFailure(path("pipe.vok")), Reason::notAnArchive);
    // A character device reports a size of zero and then delivers bytes without end. A check of
    // the reported size would let it through, so the type of file has to be checked.
    EXPECT_EQ(loadFailure(QStringLiteral("/dev/zero")), Reason::notAnArchive);
}

TEST_F(HoursArchiveFile, RefusesAnOversizedFileBeforeReadingIt) {
    QFile file(path("huge.vok"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, so this also pins the exact boundary for files on disk.
    ASSERT_TRUE(file.resize(HoursArchive::sizeLimit + 1)); // sparse: nothing to read anyway
    file.close();
    EXPECT_EQ(loadFailure(file.fileName()), Reason::tooLarge);
}

TEST_F(HoursArchiveFile, AMissingFileIsAnError) {
    try {
        // A file that cannot be opened says nothing about its content, so it is reported as a
        // plain error with its own sentence and not with one of the archive's reasons.
        HoursArchive::fileData(path("missing.vok"));
        ADD_FAILURE() << "no error";
    } catch (const HoursArchive::ReadError&) {
        ADD_FAILURE() << "a missing file is not a read error of the archive";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("The file could not be read")));
    }
}

} // namespace
} // namespace vok
