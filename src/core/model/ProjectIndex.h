#pragma once

#include "model/Project.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vok {

// The project picker's search index: each project's number, client and name folded once when
// the index is built, so a keystroke folds only the query and runs plain substring tests.
class ProjectIndex {
public:
    ProjectIndex() = default;
    explicit ProjectIndex(QList<Project> projects);

    const QList<Project>& projects() const { return m_projects; }
    // One folded key per project, same order: number (empty when unnumbered), a line feed,
    // client, a line feed, name.
    const QStringList& keys() const { return m_keys; }
    qsizetype count() const { return m_projects.size(); }
    bool isEmpty() const { return m_projects.isEmpty(); }

    // The projects whose key contains the folded query, in index order; all for an empty one.
    QList<Project> matching(QStringView query) const;
    // At most `limit` (at least 1) of them: the first matches in index order.
    QList<Project> matching(QStringView query, qsizetype limit) const;

    bool operator==(const ProjectIndex&) const = default;

private:
    QList<Project> m_projects;
    QStringList m_keys;
    // All keys in one buffer, each followed by a NUL, so one vectorised scan covers the whole
    // index; m_starts holds where each key begins, plus the end.
    QString m_text;
    QList<qsizetype> m_starts;
};

} // namespace vok
