/*
 * Checks how a computer finds, makes and renames its person's folder under .vok/hours, and how old
 * file names inside it are tidied. The marker .person.json in a folder ties it to a machine id;
 * resolve() goes by that id first and uses the person's name to choose the folder name. The tests
 * plant folders, markers, links and files, call TimesheetFolder and then look at the disk, because
 * what is left untouched matters as much as what is returned.
 */
#include "common/StudioTestSupport.h"

#include "support/Iso8601.h"
#include "sync/StudioFiles.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>
#include <utility>

using namespace vok;
using namespace vok::studiotest;

namespace {

// The first eight characters matter: they become the suffix of a folder whose plain name is taken,
// as in Sam-Lee-A1B2C3D4.
const QString kThisMac = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
const QString kOtherMac = QStringLiteral("F0F0F0F0-0000-4000-8000-000000000002");

class TimesheetFolderTest : public testing::Test {
protected:
    QTemporaryDir temp;
    QString studio = temp.path() + QStringLiteral("/Studio");
    QString hours = studio + QStringLiteral("/.vok/hours");

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(studio)); }

    // Writes the marker without going through resolve(), so a test can hand any folder, even one
    // outside hours, to any machine.
    void plantMarker(const QString& folder, const QString& machineId, const QString& name) {
        QDir().mkpath(folder);
        TimesheetFolder::Marker marker{machineId, name, 1.7e9};
        writeFile(folder + QStringLiteral("/.person.json"), marker.encoded());
    }

    // One row per id, then a row whose id field is empty. That last row must not count as a
    // session when two files are compared by their ids.
    QString sheet(const QStringList& ids) {
        QString text = QStringLiteral("id,date,who\n");
        for (const QString& id : ids)
            text += id + QStringLiteral(",2025-01-28,Sam\n");
        return text + QStringLiteral(",,Sam\n");
    }
};

} // namespace

TEST_F(TimesheetFolderTest, FirstResolutionMakesAndMarksTheFolder) {
    const ScopedClock clock(1.75e9);
    const auto resolution = TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac);
    EXPECT_EQ(resolution,
              (TimesheetFolder::Resolution{hours + QStringLiteral("/Sam-Lee"), std::nullopt}));
    const QByteArray markerBytes = readFile(resolution.folder + QStringLiteral("/.person.json"));
    EXPECT_EQ(TimesheetFolder::Marker::decode(markerBytes),
              (TimesheetFolder::Marker{kThisMac, QStringLiteral("Sam Lee"), 1.75e9}));
    EXPECT_TRUE(markerBytes.contains("\"updatedAt\" : \"2025-06-15T15:06:40Z\""));
    EXPECT_EQ(StudioFiles::list(resolution.folder)->size(), 1u) << "no temporary file is left";

    // Unchanged claim: the marker is not rewritten.
    const ScopedClock later(1.76e9);
    EXPECT_EQ(TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac), resolution);
    // The clock has moved on, so a rewritten marker would carry another updatedAt and differ in
    // its bytes.
    EXPECT_EQ(readFile(resolution.folder + QStringLiteral("/.person.json")), markerBytes);
    // Found by machine id alone: the name passed in is a different one.
    EXPECT_EQ(TimesheetFolder::existingFolder(studio, QStringLiteral("Someone Else"), kThisMac),
              resolution.folder);
}

TEST_F(TimesheetFolderTest, FollowsANameChange) {
    TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac);
    // A file inside shows that the folder is moved with its contents and not replaced by a new
    // one.
    writeFile(hours + QStringLiteral("/Sam-Lee/2025/weeks/2025-W05.csv"), "id\n");

    // The marker still ties the old folder to this computer, so the call renames that folder and
    // reports its old name in renamedFrom.
    const auto renamed = TimesheetFolder::resolve(studio, QStringLiteral("Samuel Lee"), kThisMac);
    EXPECT_EQ(renamed.folder, hours + QStringLiteral("/Samuel-Lee"));
    EXPECT_EQ(renamed.renamedFrom, QStringLiteral("Sam-Lee"));
    EXPECT_FALSE(StudioFiles::exists(hours + QStringLiteral("/Sam-Lee")));
    EXPECT_TRUE(QFile::exists(renamed.folder + QStringLiteral("/2025/weeks/2025-W05.csv")));
    EXPECT_EQ(TimesheetFolder::Marker::of(renamed.folder)->name, QStringLiteral("Samuel Lee"));

    // A change that the safe name drops keeps the folder but updates the marker.
    const auto same = TimesheetFolder::resolve(studio, QStringLiteral("Samuel Lee!"), kThisMac);
    EXPECT_EQ(same, (TimesheetFolder::Resolution{renamed.folder, std::nullopt}));
    EXPECT_EQ(TimesheetFolder::Marker::of(same.folder)->name, QStringLiteral("Samuel Lee!"));
}

TEST_F(TimesheetFolderTest, NeverTakesAnotherComputersOrAnUnmarkedFolder) {
    plantMarker(hours + QStringLiteral("/Sam-Lee"), kOtherMac, QStringLiteral("Sam Lee"));
    const auto first = TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac);
    // The plain name belongs to the other computer, so this one gets the name with its id's first
    // eight characters. Its own marker is written there, which is why the next call returns the
    // same folder.
    EXPECT_EQ(first, (TimesheetFolder::Resolution{hours + QStringLiteral("/Sam-Lee-A1B2C3D4"),
                                                  std::nullopt}));
    EXPECT_EQ(TimesheetFolder::Marker::of(hours + QStringLiteral("/Sam-Lee"))->machineId,
              kOtherMac);
    EXPECT_EQ(TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac), first);

    // A folder without a marker has no known owner. It counts as taken, and the missing marker is
    // checked afterwards to show it wasn't claimed on the way.
    QDir().mkpath(hours + QStringLiteral("/Ann"));
    EXPECT_EQ(TimesheetFolder::resolve(studio, QStringLiteral("Ann"), kOtherMac).folder,
              hours + QStringLiteral("/Ann-F0F0F0F0"));
    EXPECT_FALSE(QFile::exists(hours + QStringLiteral("/Ann/.person.json")));

    // Nothing of "?!" survives in a safe folder name, so the fallback Onbekend is used. The
    // shortened id A1B2 is a machine of its own, with no folder claimed yet.
    EXPECT_EQ(TimesheetFolder::resolve(studio, QStringLiteral("?!"), kThisMac.left(4)).folder,
              hours + QStringLiteral("/Onbekend"));
}

TEST_F(TimesheetFolderTest, ANameTooLongForTheFileSystemIsCutAtACharacterAndStaysApart) {
    // 3-byte letters, so that the 255-byte limit falls inside one of them (85 fit whole); the
    // suffix leaves room for 82. Names that differ only past the cut still get folders of
    // their own.
    const QString base = QString(100, QChar(0x4E2D)) + QStringLiteral(" Lee");
    const QString other = QString(100, QChar(0x4E2D)) + QStringLiteral(" Ng");
    // Both names are cut to the same 85 letters, 255 bytes. The second finds that folder taken,
    // and its suffix of 9 bytes leaves 246, which is 82 letters.
    const auto first = TimesheetFolder::resolve(studio, base, kThisMac);
    const auto second = TimesheetFolder::resolve(studio, other, kOtherMac);

    EXPECT_EQ(first.folder, hours + u'/' + QString(85, QChar(0x4E2D)));
    EXPECT_EQ(second.folder,
              hours + u'/' + QString(82, QChar(0x4E2D)) + QStringLiteral("-F0F0F0F0"));
    for (const auto& resolution : {first, second}) {
        const QString name = resolution.folder.section(u'/', -1);
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(QFileInfo(resolution.folder + QStringLiteral("/.person.json")).isFile());
    }
    EXPECT_EQ(TimesheetFolder::Marker::of(first.folder)->name, base);
    EXPECT_EQ(TimesheetFolder::existingFolder(studio, other, kOtherMac), second.folder);

    // A cut that ends on a "-" drops it; a name that fits stays as it was.
    EXPECT_EQ(Timesheet::personFolderName(QString(254, u'a') + QStringLiteral(" b")),
              QString(254, u'a'));
    // Exactly 255 one-byte letters need no cut. The name before has 254 letters, a "-" for the
    // space and a "b", 256 bytes; the first 255 end on the "-", which is dropped.
    EXPECT_EQ(Timesheet::personFolderName(QString(255, u'a')), QString(255, u'a'));
}

TEST_F(TimesheetFolderTest, NeverClaimsOrWritesThroughALink) {
    // Elsewhere on this computer, a folder whose marker even names this computer.
    const QString outside = temp.path() + QStringLiteral("/outside");
    // Following the link would find a marker with this computer's id, so a search that doesn't
    // look at the entry's type would claim a folder outside the share.
    plantMarker(outside, kThisMac, QStringLiteral("Sam Lee"));
    const QByteArray outsideMarker = readFile(outside + QStringLiteral("/.person.json"));
    QDir().mkpath(hours);
    ASSERT_TRUE(QFile::link(outside, hours + QStringLiteral("/Sam-Lee")));

    EXPECT_EQ(TimesheetFolder::folderClaimed(kThisMac, hours), std::nullopt);
    const auto resolution = TimesheetFolder::resolve(studio, QStringLiteral("Sam Lee"), kThisMac);
    EXPECT_EQ(resolution.folder, hours + QStringLiteral("/Sam-Lee-A1B2C3D4"));
    EXPECT_EQ(StudioFiles::type(hours + QStringLiteral("/Sam-Lee")), StudioFiles::Type::symlink);

    // A link in place of the suffixed folder as well: refused, nothing written through it.
    const QString other = temp.path() + QStringLiteral("/other");
    QDir().mkpath(other);
    ASSERT_TRUE(QFile::link(outside, hours + QStringLiteral("/Ann")));
    ASSERT_TRUE(QFile::link(other, hours + QStringLiteral("/Ann-A1B2C3D4")));
    EXPECT_THROW(TimesheetFolder::resolve(studio, QStringLiteral("Ann"), kThisMac), FileError);
    // Hidden entries are listed too, because the marker's name starts with a dot.
    EXPECT_TRUE(QDir(other).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(readFile(outside + QStringLiteral("/.person.json")), outsideMarker);
}

TEST_F(TimesheetFolderTest, RefusesToMakeAMissingStudioFolder) {
    // Making the missing folder would put the hours on the local disk where the mounted share
    // belongs.
    const QString unmounted = temp.path() + QStringLiteral("/NAS/Studio");
    EXPECT_THROW(TimesheetFolder::resolve(unmounted, QStringLiteral("Sam"), kThisMac), FileError);
    EXPECT_FALSE(QFile::exists(unmounted));
}

TEST_F(TimesheetFolderTest, RenamesAndRemovesLegacyFiles) {
    const QString folder = hours + QStringLiteral("/Sam-Lee/2025/weeks");
    const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
    const QString b = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
    const auto put = [&](const char* name, const QString& text) {
        writeFile(folder + u'/' + QLatin1String(name), text.toUtf8());
    };
    put("2025-W05-Sam-Lee.csv", sheet({a})); // alone: renamed
    put("2025-W06.csv", sheet({a, b}));      // current
    put("2025-W06-Sam-Lee.csv", sheet({a})); // all ids in the current one: removed
    put("2025-W07.csv", sheet({a}));         // current
    put("2025-W07-Sam.csv", sheet({a, b}));  // holds more: stays
    put("2025-W08.csv", sheet({a}));         // current
    put("2025-W08-Sam.csv", sheet({}));      // no ids: stays
    put("2025-W09-.CSV", sheet({b}));        // legacy too, upper-case extension
    put("2025.csv", sheet({a}));             // not legacy
    put("2025-W5-Sam.csv", sheet({a}));      // not legacy
    put("2025-5-Sam.csv", sheet({a}));       // not legacy
    writeFile(hours + QStringLiteral("/Sam-Lee/.hidden/2025-03-x.csv"), sheet({a}).toUtf8());

    TimesheetFolder::dropNamesFromFiles(hours + QStringLiteral("/Sam-Lee"));
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    // Of the W06 pair one file is gone, and both W07 files are there because the named one also
    // holds b. Removal needs the current file to have every id of the old one, so no session is
    // lost.
    EXPECT_EQ(names, (QStringList{"2025-5-Sam.csv", "2025-W05.csv", "2025-W06.csv",
                                  "2025-W07-Sam.csv", "2025-W07.csv", "2025-W08-Sam.csv",
                                  "2025-W08.csv", "2025-W09.csv", "2025-W5-Sam.csv", "2025.csv"}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/2025-W05.csv")), sheet({a}).toUtf8());
    EXPECT_TRUE(QFile::exists(hours + QStringLiteral("/Sam-Lee/.hidden/2025-03.csv")));
}

TEST_F(TimesheetFolderTest, ALegacyNameThatIsNotUtf8IsTidiedByItsOwnBytes) {
    const QString folder = hours + QStringLiteral("/Sam-Lee/2025/weeks");
    const QString a = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
    const QString b = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
    const QString c = QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");
    writeFile(folder + QStringLiteral("/2025-W06.csv"), sheet({a, b}).toUtf8());
    // Both decode to "2025-W06-Sam\uFFFD.csv": the first is covered by the current file, the
    // second holds more and stays.
    const QByteArray native = QFile::encodeName(folder);
    // The byte ff isn't valid UTF-8 and decodes to U+FFFD; ef bf bd is the valid encoding of
    // U+FFFD. As QStrings the two names are equal, so a path rebuilt from the text would lead to
    // the second file in both cases.
    const QByteArray covered = native + "/2025-W06-Sam\xff.csv";
    const QByteArray holdsMore = native + "/2025-W06-Sam\xef\xbf\xbd.csv";
    // Opened with the raw bytes, since a QString path can't carry the ff.
    for (const auto& [path, text] : {std::pair{covered, sheet({a})}, {holdsMore, sheet({a, c})}}) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = text.toUtf8();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    TimesheetFolder::dropNamesFromFiles(hours + QStringLiteral("/Sam-Lee"));
    struct stat info {};
    EXPECT_NE(::lstat(covered.constData(), &info), 0);
    ASSERT_EQ(::lstat(holdsMore.constData(), &info), 0);
    EXPECT_EQ(info.st_size, sheet({a, c}).toUtf8().size());
}

TEST(TimesheetFolderNames, LegacyPeriodIds) {
    // An id is a four-digit year with a two-digit month or a W and two-digit week, and a "-" must
    // follow it. Digits of other scripts pass and come back unchanged; a small w doesn't pass.
    const struct {
        const char16_t* stem;
        std::optional<QString> id;
    } cases[] = {
        {u"2025-W05-Sam-Lee", QStringLiteral("2025-W05")},
        {u"2025-03-Sam", QStringLiteral("2025-03")},
        {u"2025-W05-", QStringLiteral("2025-W05")},
        {u"\u0662\u0660\u0662\u0665-03-x", QStringLiteral("\u0662\u0660\u0662\u0665-03")},
        {u"2025-W05", std::nullopt},
        {u"2025", std::nullopt},
        {u"2025-W5-Sam", std::nullopt},
        {u"2025-5-Sam", std::nullopt},
        {u"25-03-Sam", std::nullopt},
        {u"2025-w05-Sam", std::nullopt},
        {u"-2025-03", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stem).toStdString());
        EXPECT_EQ(TimesheetFolder::legacyPeriodId(QString::fromUtf16(c.stem)), c.id);
    }
}

TEST(TimesheetFolderNames, MarkersNeedAllThreeKeysInTheirForm) {
    // An unknown key is ignored. The refusals below are a missing updatedAt, a time without T and
    // Z, a number as machineId, and text that isn't JSON.
    EXPECT_TRUE(TimesheetFolder::Marker::decode(
        R"({"machineId":"M","name":"Sam","updatedAt":"2025-01-06T08:30:00Z","x":1})"));
    EXPECT_FALSE(TimesheetFolder::Marker::decode(R"({"machineId":"M","name":"Sam"})"));
    EXPECT_FALSE(TimesheetFolder::Marker::decode(
        R"({"machineId":"M","name":"Sam","updatedAt":"2025-01-06 08:30"})"));
    EXPECT_FALSE(TimesheetFolder::Marker::decode(
        R"({"machineId":7,"name":"Sam","updatedAt":"2025-01-06T08:30:00Z"})"));
    EXPECT_FALSE(TimesheetFolder::Marker::decode("not json"));
    const TimesheetFolder::Marker marker{QStringLiteral("M/1"), QStringLiteral("Sam"), 1736152200};
    // The exact bytes are fixed: keys in alphabetical order, a space on both sides of the colon,
    // the slash in M/1 escaped, and no line break at the end.
    EXPECT_EQ(marker.encoded(),
              QByteArray("{\n  \"machineId\" : \"M\\/1\",\n  \"name\" : \"Sam\",\n"
                         "  \"updatedAt\" : \"2025-01-06T08:30:00Z\"\n}"));
}
