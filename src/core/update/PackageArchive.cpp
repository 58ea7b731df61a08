/*
 * Unpacks an xz-compressed tar into a folder under strict limits, and packs an app folder into
 * such a tar. Extraction handles one entry at a time: the name is cleaned, the type, link target
 * and size are checked, and only then does the disk writer receive it. The links met so far are
 * kept in one table, which landing follows to find where each leads; since later links can change
 * that answer, all are judged again at the end. A failure throws midway and leaves what was
 * already unpacked in the folder, so clearing up falls to the caller.
 */
#include "update/PackageArchive.h"

#include "update/CodeSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace vok {

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive may have no message to give, so the fallback stands in; a full stop is added only
// where one is lacking.
QString archiveSentence(const char* text, const char* fallback) {
    QString result = QString::fromUtf8(text ? text : fallback).trimmed();
    if (!result.endsWith(u'.'))
        result += u'.';
    return result;
}

[[noreturn]] void fail(const QString& text) {
    throw PackageError(text);
}

// The entry's name as a clean relative path ("a/b"), or nothing when it is absolute, climbs
// with "..", or is empty.
std::optional<QString> safeName(const QByteArray& raw) {
    const QString name = QString::fromUtf8(raw);
    // The round trip through QString rejects names that are not UTF-8, which would otherwise be
    // changed silently.
    if (name.toUtf8() != raw || name.isEmpty() || name.startsWith(u'/'))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return std::nullopt;
        if (part != u".")
            parts.append(part);
    }
    // Names such as "." or "./" have no parts left after cleaning and would mean the destination
    // folder itself.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

enum class Landing { inside, outside, loop };

// Where a link lands on disk: its target is followed through the links met so far, as the
// kernel would, so "x/top/.." climbs from wherever x/top leads rather than back to x.
Landing landing(const QString& link, const QHash<QString, QString>& links) {
    // Pending parts of the path, last part first; each hop through a link pushes its target.
    QStringList pending = link.split(u'/');
    // Reversed so that takeLast yields the parts from left to right, and a link's target can be
    // pushed on the end to be walked next.
    std::reverse(pending.begin(), pending.end());
    QStringList at;
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeLast();
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (at.isEmpty())
                return Landing::outside;
            at.removeLast();
            continue;
        }
        // Example: "s/d" leads to ".." and "l" to "s/d/..". On text alone "l" ends at "s", but
        // here "s/d" lands at the top and the next ".." climbs out, giving `outside`. Names that
        // are not known links count as plain folders or files.
        at.append(part);
        const auto target = links.constFind(at.join(u'/'));
        if (target == links.cend())
            continue;
        // The kernel gives up after 40 links in one lookup.
        if (++hops > 40)
            return Landing::loop;
        if (target->startsWith(u'/'))
            return Landing::outside;
        // The target is relative to the folder holding the link, so the link's own name is
        // replaced by the target's parts.
        at.removeLast();
        const QStringList parts = target->split(u'/');
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            pending.append(*it);
    }
    return Landing::inside;
}

// Turns the verdict into an exception. With "a" leading to "b" and "b" to "a", the first passes
// while "b" is still unknown, and the loop shows when "b" arrives.
void checkLanding(const QString& link, const QHash<QString, QString>& links) {
    switch (landing(link, links)) {
    case Landing::inside:
        return;
    case Landing::outside:
        fail(QStringLiteral("The link ") + link + QStringLiteral(" leads outside the package."));
    case Landing::loop:
        fail(QStringLiteral("The link ") + link + QStringLiteral(" leads in a loop."));
    }
}

} // namespace

void extractPackage(const QString& package, const QString& folder, const PackageLimits& limits) {
    // Absolute destinations must not pass through a link, or the on-disk link check refuses.
    std::error_code error;
    // canonical also fails if the folder does not exist, so the caller has to create it first.
    const fs::path root = fs::canonical(QFile::encodeName(folder).toStdString(), error);
    if (error)
        fail(QStringLiteral("The folder ") + folder + QStringLiteral(" is missing."));
    const QString rootText = QFile::decodeName(QByteArray::fromStdString(root.native()));

    // Only the xz filter, built in rather than an outside program, and only tar.
    std::unique_ptr<archive, ReadFree> reader(archive_read_new());
    if (archive_read_support_filter_xz(reader.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(reader.get()) != ARCHIVE_OK)
        fail(QStringLiteral("It cannot be unpacked without xz support."));
    const QString notTarXz = QStringLiteral("It is not an xz-compressed tar.");
    if (archive_read_open_filename(reader.get(), QFile::encodeName(package).constData(),
                                   64 * 1024) != ARCHIVE_OK)
        // An unknown format is EILSEQ, libarchive's ARCHIVE_ERRNO_FILE_FORMAT on Linux.
        fail(archive_errno(reader.get()) == EILSEQ
                 ? notTarXz
                 : archiveSentence(archive_error_string(reader.get()), "It could not be read"));
    // Without a compression filter libarchive reads a plain tar as it is.
    if (archive_filter_count(reader.get()) != 2 ||
        archive_filter_code(reader.get(), 0) != ARCHIVE_FILTER_XZ)
        fail(notTarXz);

    std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
    // The options restore modes exactly instead of applying the umask, refuse to write through
    // links or "..", and refuse to replace existing files.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                          ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

    qint64 entries = 0;
    qint64 bytes = 0;
    QSet<QString> names;
    // Every link so far, by name, with its target.
    QHash<QString, QString> links;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // libarchive's codes fall as things get worse, so anything below ARCHIVE_WARN is a
        // failure, while a mere warning lets the work go on.
        if (status < ARCHIVE_WARN)
            fail(archiveSentence(archive_error_string(reader.get()), "It is damaged"));
        if (++entries > limits.entries)
            fail(QStringLiteral("It holds more than %1 entries.").arg(limits.entries));

        const QByteArray rawName(archive_entry_pathname(entry) ? archive_entry_pathname(entry)
                                                               : "");
        const auto name = safeName(rawName);
        if (!name)
            fail(QStringLiteral("It holds an entry with an unsafe name: ") +
                 QString::fromUtf8(rawName) + QStringLiteral("."));
        // Compares cleaned names, so "a/b" and "./a//b" count as the same entry.
        if (names.contains(*name))
            fail(QStringLiteral("It holds ") + *name + QStringLiteral(" twice."));
        names.insert(*name);
        const auto type = archive_entry_filetype(entry);
        // The hard link test stands apart from the type because tar hard links can carry the type
        // of a regular file.
        if (archive_entry_hardlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK))
            fail(*name + QStringLiteral(" is neither a file, a folder nor a link."));
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(*name, QString::fromUtf8(target)))
                fail(QStringLiteral("The link ") + *name +
                     QStringLiteral(" leads outside the package."));
            // Inserted before the check, because landing looks the link up in this table to follow
            // it.
            links.insert(*name, QString::fromUtf8(target));
            checkLanding(*name, links);
        }
        const qint64 size = type == AE_IFREG ? archive_entry_size(entry) : 0;
        // Subtracting from the limit avoids the overflow that `bytes + size` could have with a
        // huge size. With a limit of 100 and 70 used, a file of 30 passes and one of 31 fails.
        if (size < 0 || size > limits.unpackedBytes - bytes)
            fail(QStringLiteral("It unpacks to more than %1 bytes.").arg(limits.unpackedBytes));

        archive_entry_set_pathname(entry, QFile::encodeName(rootText + u'/' + *name).constData());
        // Folders are always 0755 and files keep only their permission bits.
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : (archive_entry_perm(entry) & 0777));
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            fail(archiveSentence(archive_error_string(writer.get()), "It could not be unpacked"));

        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int r = archive_read_data_block(reader.get(), &block, &length, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                if (r < ARCHIVE_WARN)
                    fail(archiveSentence(archive_error_string(reader.get()), "It is damaged"));
                // Only the declared size was held against the limit, so the data may not run past
                // it. Blocks carry offsets because sparse files can leave gaps.
                if (offset < 0 || offset + qint64(length) > size)
                    fail(QStringLiteral("It unpacks to more than %1 bytes.")
                             .arg(limits.unpackedBytes));
                if (archive_write_data_block(writer.get(), block, length, offset) < ARCHIVE_WARN)
                    fail(archiveSentence(archive_error_string(writer.get()),
                                         "It could not be unpacked"));
            }
            bytes += size;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            fail(archiveSentence(archive_error_string(writer.get()), "It could not be unpacked"));
    }
    // Closing applies the folder modes libarchive puts off until the contents are written, so it
    // can still fail.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        fail(archiveSentence(archive_error_string(writer.get()), "It could not be unpacked"));
    // A later link can change where an earlier one lands, so judge them all again.
    QStringList linkNames = links.keys();
    // QHash has no stable order; sorting makes the same bad package name the same link each time.
    linkNames.sort();
    for (const QString& link : linkNames)
        checkLanding(link, links);
}

// Entries are named from the app folder's own name: "bin/run" in "/x/Demo" is stored as
// "Demo/bin/run", so unpacking yields one top folder.
void writePackage(const QString& appFolder, const QString& package) {
    const QFileInfo app(appFolder);
    const fs::path root(QFile::encodeName(app.absoluteFilePath()).toStdString());
    const QString top = app.fileName();

    std::unique_ptr<archive, WriteFree> writer(archive_write_new());
    archive_write_add_filter_xz(writer.get());
    // Restricted pax stays with plain ustar headers where they suffice and adds extended ones for
    // long names and the like.
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(package).constData()) !=
        ARCHIVE_OK)
        fail(archiveSentence(archive_error_string(writer.get()),
                             "The package could not be written"));

    // Sorted paths, so the same folder always makes the same package.
    std::vector<fs::path> paths{root};
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        paths.push_back(it->path());
    if (error)
        fail(QStringLiteral("Could not read ") + appFolder + QStringLiteral("."));
    // The root stays first. Paths compare part by part, so a folder sorts ahead of its contents.
    std::sort(paths.begin() + 1, paths.end());

    for (const fs::path& path : paths) {
        struct stat info {};
        // lstat describes a link itself, so links are packed as links and not as what they point
        // to.
        if (::lstat(path.c_str(), &info) != 0)
            fail(QStringLiteral("Could not read ") + QFile::decodeName(path.c_str()) +
                 QStringLiteral("."));
        const fs::path relative = path.lexically_relative(root);
        QString name = top;
        if (relative != ".")
            name += u'/' + QFile::decodeName(QByteArray::fromStdString(relative.native()));

        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), QFile::encodeName(name).constData());
        // Fixed times, like the fixed modes for folders and links, keep details of the packing
        // machine from changing the package.
        archive_entry_set_mtime(entry.get(), 0, 0);
        QByteArray contents;
        if (S_ISDIR(info.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
        } else if (S_ISLNK(info.st_mode)) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_perm(entry.get(), 0777);
            const fs::path target = fs::read_symlink(path, error);
            if (error)
                fail(QStringLiteral("Could not read ") + name + QStringLiteral("."));
            archive_entry_set_symlink(entry.get(), target.c_str());
        } else if (S_ISREG(info.st_mode)) {
            QFile file(QFile::decodeName(path.c_str()));
            if (!file.open(QIODevice::ReadOnly))
                fail(QStringLiteral("Could not read ") + file.fileName() + QStringLiteral("."));
            // Read whole because the tar header, which comes before the data, must state the exact
            // size.
            contents = file.readAll();
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), info.st_mode & 0777);
            archive_entry_set_size(entry.get(), contents.size());
        } else {
            fail(name + QStringLiteral(" is neither a file, a folder nor a link."));
        }
        // archive_write_data returns the bytes it took, so a short write counts as a failure too.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            (!contents.isEmpty() &&
             archive_write_data(writer.get(), contents.constData(),
                                static_cast<size_t>(contents.size())) != contents.size()))
            fail(archiveSentence(archive_error_string(writer.get()),
                                 "The package could not be written"));
    }
    // Closing writes the archive's end and flushes the compressor, so a full disk may show only
    // here.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        fail(archiveSentence(archive_error_string(writer.get()),
                             "The package could not be written"));
}

} // namespace vok
