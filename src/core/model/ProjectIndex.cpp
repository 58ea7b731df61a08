#include "model/ProjectIndex.h"

#include "model/Search.h"

#include <QStringMatcher>

namespace vok {

ProjectIndex::ProjectIndex(QList<Project> projects)
    : m_projects(std::move(projects)) {
    m_keys.reserve(m_projects.size());
    for (const Project& project : std::as_const(m_projects)) {
        const QString text =
            project.displaySerial() + u'\n' + project.clientName + u'\n' + project.name;
        m_keys.append(Search::fold(text));
    }
}

QList<Project> ProjectIndex::matching(QStringView query) const {
    return matching(query, m_projects.size());
}

QList<Project> ProjectIndex::matching(QStringView query, qsizetype limit) const {
    QList<Project> result;
    if (limit <= 0)
        return result;
    const Search::Needle needle(query);
    if (needle.isEmpty())
        return m_projects.first(std::min(limit, m_projects.size()));
    const QStringMatcher matcher(needle.folded);
    for (qsizetype i = 0; i < m_keys.size() && result.size() < limit; ++i) {
        if (matcher.indexIn(QStringView(m_keys.at(i))) >= 0)
            result.append(m_projects.at(i));
    }
    return result;
}

} // namespace vok
