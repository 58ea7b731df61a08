#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vok::test {

void writeFile(const QString& path, const QByteArray& contents, int mode = 0644);
QByteArray readFile(const QString& path);
void makeLink(const QString& path, const QString& target);

// Makes an app folder: Info.json naming the version, an executable, a library with a
// relative link to it, and a text file.
void makeApp(const QString& folder, const QString& version);

// One entry of a hand-made package, for packages the maker's tool would never write.
struct RawEntry {
    enum class Type { file, folder, link, hardLink, fifo };
    Type type;
    QByteArray name;
    // The contents of a file, the target of a link.
    QByteArray data;
    int mode = 0644;
};
// How a hand-made package is packed: the real form, or one the installer must refuse.
enum class PackageForm { tarXz, tarGz, plainTar, zip, xzZip };
void writeRawPackage(const QString& path, const QList<RawEntry>& entries,
                     PackageForm form = PackageForm::tarXz);

} // namespace vok::test
