/*
 * Holds what the window knows of each section in one table and answers lookups from it, by section
 * for the id, title and symbol, and by id for the way back.
 */
#include "app/views/main/Sections.h"

namespace vok::Sections {

namespace {

struct Row {
    MainWindowSection section;
    const char* id;
    const char* title;
    const char* symbol;
};

// Ids and titles are separate: reports has the id "reports" but reads "Analytics". The order here
// doesn't set the sidebar's, but the first row is also rowOf's fallback.
constexpr Row rows[] = {
    {MainWindowSection::history, "history", "History", "clock.arrow.circlepath"},
    {MainWindowSection::search, "search", "Search", "magnifyingglass"},
    {MainWindowSection::reports, "reports", "Analytics", "chart.bar"},
    {MainWindowSection::personal, "personal", "Personal", "person.crop.circle"},
    {MainWindowSection::projects, "projects", "Projects", "folder"},
    {MainWindowSection::tasks, "tasks", "Tasks", "checklist"},
    {MainWindowSection::studio, "studio", "Studio", "person.2"},
    {MainWindowSection::general, "general", "General", "gearshape"},
    {MainWindowSection::administrations, "administrations", "Administrations", "books.vertical"},
    {MainWindowSection::deleted, "deleted", "Deleted", "arrow.uturn.backward"},
    {MainWindowSection::help, "help", "Help", "questionmark.circle"},
};

// A section without a row falls back to history's. The reference stays valid because the table
// lives as long as the program.
const Row& rowOf(MainWindowSection section) {
    for (const Row& row : rows)
        if (row.section == section)
            return row;
    return rows[0];
}

} // namespace

QString id(MainWindowSection section) {
    return QString::fromLatin1(rowOf(section).id);
}

// The match is exact, case included: "help" gives the help section, while "Help" or an empty
// string gives nullopt.
std::optional<MainWindowSection> fromId(const QString& id) {
    for (const Row& row : rows)
        if (id == QLatin1String(row.id))
            return row.section;
    return std::nullopt;
}

QString title(MainWindowSection section) {
    return QString::fromLatin1(rowOf(section).title);
}

QString symbol(MainWindowSection section) {
    return QString::fromLatin1(rowOf(section).symbol);
}

} // namespace vok::Sections
