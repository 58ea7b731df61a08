/*
 * Builds the files, links, app folders and packages that the update tests work on. makeApp lays
 * out a small but complete app through writeFile and makeLink, ready to be signed and packed by
 * the code under test. writeRawPackage goes straight to libarchive instead, so a test can put in
 * names, links and entry types that a proper packer would refuse. Most failures to write throw, so
 * a test stops early rather than judging a half-made input.
 */
#include "TestPackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vok::test {

// Creates the parent folders and replaces an existing file. The mode is set with chmod after
// writing, so the process's umask does not change it; the signature tests depend on exact modes.
void writeFile(const QString& path, const QByteArray& contents, int mode) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(contents) != contents.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
}

// A file that cannot be opened reads as empty, so a comparison with expected contents fails
// instead of throwing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The target is stored as given and need not exist. An existing entry at the path makes this
// throw, so callers remove it first.
void makeLink(const QString& path, const QString& target) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot link " + path.toStdString());
}

// Gives four files and one link. The folder is not emptied first, and the link cannot be made
// twice, so a caller who wants a fresh app removes the old folder before calling again.
void makeApp(const QString& folder, const QString& version) {
    writeFile(folder + "/Info.json",
              R"({"CFBundleExecutable":"bin/vok","CFBundleIdentifier":"nl.tamwick.Vok",)"
              R"("CFBundleShortVersionString":")" +
                  version.toUtf8() + "\"}");
    writeFile(folder + "/bin/vok", "#!/bin/sh\necho Vok " + version.toUtf8() + "\n", 0755);
    writeFile(folder + "/lib/libvok.so.1", QByteArray(3000, 'L') + version.toUtf8());
    makeLink(folder + "/lib/libvok.so", "libvok.so.1");
    writeFile(folder + "/share/readme.txt", "Read me\n");
}

void writeRawPackage(const QString& path, const QList<RawEntry>& entries, PackageForm form) {
    archive* a = archive_write_new();
    // Compression and archive format are chosen apart, so xzZip becomes a zip archive inside xz
    // compression: the right wrapper around the wrong content.
    if (form == PackageForm::tarXz || form == PackageForm::xzZip)
        archive_write_add_filter_xz(a);
    else if (form == PackageForm::tarGz)
        archive_write_add_filter_gzip(a);
    if (form == PackageForm::zip || form == PackageForm::xzZip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write the package");
    // Entries are written in list order, and nothing checks names or duplicates, because tests
    // depend on both.
    for (const RawEntry& raw : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, raw.name.constData());
        archive_entry_set_perm(entry, static_cast<mode_t>(raw.mode));
        switch (raw.type) {
        case RawEntry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header records the size, so it must be known before the header is written.
            archive_entry_set_size(entry, raw.data.size());
            break;
        case RawEntry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case RawEntry::Type::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, raw.data.constData());
            break;
        case RawEntry::Type::hardLink:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A hard link is a regular entry that names another one, and it carries no data of its
            // own.
            archive_entry_set_hardlink(entry, raw.data.constData());
            break;
        case RawEntry::Type::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(a, entry);
        if (raw.type == RawEntry::Type::file && !raw.data.isEmpty())
            archive_write_data(a, raw.data.constData(), static_cast<size_t>(raw.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace vok::test
