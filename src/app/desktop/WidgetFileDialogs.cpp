#include "app/desktop/WidgetFileDialogs.h"

#include <QDir>
#include <QFileDialog>

namespace vok {

namespace {

QString startIn(const FileDialogs::Request& request, bool withName) {
    const QString folder = request.directory.isEmpty() ? QDir::homePath() : request.directory;
    return withName && !request.suggestedName.isEmpty()
               ? QDir(folder).filePath(request.suggestedName)
               : folder;
}

std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> WidgetFileDialogs::chooseSaveFile(const Request& request) {
    return chosen(QFileDialog::getSaveFileName(m_parent, request.title, startIn(request, true),
                                               request.nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> WidgetFileDialogs::chooseOpenFile(const Request& request) {
    return chosen(QFileDialog::getOpenFileName(m_parent, request.title, startIn(request, false),
                                               request.nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> WidgetFileDialogs::chooseFolder(const Request& request) {
    return chosen(
        QFileDialog::getExistingDirectory(m_parent, request.title, startIn(request, false)));
}

} // namespace vok
