/*
 * Tests writeFileAtomically on a disk that FullDisk makes fail on demand. One test plays 300
 * random rounds: it draws the old file, the new bytes and the disk's limits, works out beforehand
 * whether the write fits and which error should be named, and then compares the folder with that.
 * The other lets the writer itself throw. Both list the whole folder afterwards, so a temporary
 * file left behind is noticed.
 */
#include "FullDisk.h"

#include "app/model/SavedFile.h"
#include "support/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace vok;
using vok::testing::DiskRoom;
using vok::testing::FullDisk;

namespace {

// Draws ints and narrows them, as the standard distribution is not defined for char. The bytes may
// include zeros and line ends, and a size of 0 gives an empty array.
QByteArray randomBytes(std::mt19937& random, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& c : bytes)
        c = char(byte(random));
    return bytes;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A file that cannot be opened reads as empty, so only entriesOf can tell a missing file from an
// empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The three ways to write a file, each handed the same bytes in random pieces.
enum class Way { whole, pieces, device };

void write(Way way, const QString& path, const QList<QByteArray>& pieces) {
    switch (way) {
    case Way::whole:
        writeFileAtomically(path, pieces.join());
        return;
    case Way::pieces:
        writeFileAtomically(path, pieces);
        return;
    case Way::device:
        writeFileAtomically(path, std::function<void(QIODevice&)>([&](QIODevice& device) {
                                // A short write ends the writer with a plain Error, yet the test
                                // accepts only a FileError naming the system's cause.
                                for (const QByteArray& piece : pieces)
                                    if (device.write(piece) != piece.size())
                                        throw Error(device.errorString());
                            }));
        return;
    }
}

// Whatever the disk does, a saved file is all of the new bytes or the old file untouched,
// nothing else is left in its folder, and a refusal names the system's reason.
TEST(SavedFileTest, AFileIsWhollyNewOrUntouchedAndARefusalNamesItsCause) {
    // A fixed seed, so a failing round can be run again.
    std::mt19937 random(20'261'216);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("good.csv"));

        const bool hadFile = random() % 3 != 0;
        const QByteArray old = "id,started\nold,1\n";
        if (hadFile) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        const QStringList before = entriesOf(folder.path());

        QList<QByteArray> pieces;
        // One to five pieces of 0 to 69,999 bytes each, so empty pieces occur.
        for (int n = int(random() % 5); n >= 0; --n)
            pieces.append(randomBytes(random, qsizetype(random() % 70'000)));
        const qsizetype size = pieces.join().size();

        DiskRoom disk;
        // Half the rounds have room to spare or just enough; the others get between nothing and an
        // exact fit. With 100 bytes that is a room of 100 to 109, or 0 to 100. The added 1 also
        // avoids a division by zero when there are no bytes.
        disk.room = (random() % 2 == 0) ? size + qsizetype(random() % 10)
                                        : qsizetype(random() % (size + 1));
        static constexpr int errors[] = {ENOSPC, EDQUOT, EIO};
        disk.error = errors[random() % 3];
        disk.longestWrite = (random() % 2 == 0) ? 1 + qsizetype(random() % 9000) : 1 << 30;
        disk.syncError = (random() % 6 == 0) ? errors[random() % 3] : 0;
        disk.interruptEvery = int(random() % 3) * 2;
        // Comes after the old file is written, which needs a working disk.
        const FullDisk full(disk);
        const auto way = Way(random() % 3);
        SCOPED_TRACE(::testing::Message()
                     << "way " << int(way) << ", " << size << " bytes, room " << disk.room
                     << ", error " << disk.error << ", sync " << disk.syncError);

        // Neither longestWrite nor interruptEvery counts here: they may not make a write fail.
        const bool fits = disk.room >= size && disk.syncError == 0;
        // Lack of room comes before a failing sync: with room 99 for 100 bytes, disk.error is
        // named even if syncError is set.
        const int cause = disk.room < size ? disk.error : disk.syncError;
        try {
            write(way, path, pieces);
            EXPECT_TRUE(fits) << "a write that the disk refused was taken for done";
            EXPECT_EQ(contentsOf(path), pieces.join());
            EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("good.csv")});
        } catch (const FileError& error) {
            EXPECT_FALSE(fits) << error.description().toStdString();
            EXPECT_EQ(error.description(), QStringLiteral("Could not write ") + path +
                                               QStringLiteral(": ") +
                                               QString::fromLocal8Bit(std::strerror(cause)) + u'.');
            EXPECT_EQ(error.code(), cause);
            // Without an old file this list is empty, so a refused write may not leave even a
            // partial good.csv.
            EXPECT_EQ(entriesOf(folder.path()), before);
            if (hadFile) {
                EXPECT_EQ(contentsOf(path), old);
            }
        }
    }
}

// What the writer throws for its own reasons reaches the caller as it was, and no file is
// left.
TEST(SavedFileTest, AWritersOwnFailureLeavesNoFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.vok"));
    EXPECT_THROW(writeFileAtomically(path, std::function<void(QIODevice&)>([](QIODevice& device) {
                                         device.write("half");
                                         throw Error(QStringLiteral("These hours are too many."));
                                     })),
                 Error);
    // EXPECT_THROW does not hand over what it caught, so a second call is needed to read the text.
    // This writer throws before writing a byte, the first one after four.
    try {
        writeFileAtomically(path, std::function<void(QIODevice&)>([](QIODevice&) {
                                throw Error(QStringLiteral("These hours are too many."));
                            }));
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), QStringLiteral("These hours are too many."));
    }
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
}

} // namespace
