#pragma once

#include "app/model/ModelTypes.h"

#include <QString>

#include <array>
#include <optional>

namespace vok {

// The main window's sections: their ids, titles, symbols and the sidebar's groups.
namespace Sections {

QString id(MainWindowSection section);
std::optional<MainWindowSection> fromId(const QString& id);
QString title(MainWindowSection section);
QString symbol(MainWindowSection section);

// The sidebar's groups in their row order; help is in none.
inline constexpr std::array<MainWindowSection, 4> hours{
    MainWindowSection::history, MainWindowSection::search, MainWindowSection::reports,
    MainWindowSection::deleted};
inline constexpr std::array<MainWindowSection, 2> lists{MainWindowSection::projects,
                                                        MainWindowSection::tasks};
inline constexpr std::array<MainWindowSection, 4> setup{
    MainWindowSection::personal, MainWindowSection::studio, MainWindowSection::administrations,
    MainWindowSection::general};

} // namespace Sections

} // namespace vok
