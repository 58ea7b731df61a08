#pragma once

#include "app/model/AppModel.h"
#include "model/SearchRange.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vok {

// The Search screen's words, worked out without widgets.
namespace SearchTexts {

// "1 session", "2 sessions": the count in plain digits, singular only for exactly one.
QString counted(qsizetype count, const QString& one, const QString& many);

// "across 3 sessions · 2 clients"
QString sessionCount(qsizetype sessions, qsizetype clients);

// A session's day as the results write it: day, short month name and year.
QString day(Instant moment, const QLocale& locale = QLocale(),
            const QTimeZone& zone = QTimeZone::systemTimeZone());

// The window subtitle: the first and the last day of the found sessions, one day once;
// empty when nothing was found.
QString span(const std::optional<AppModel::ResultSpan>& span, const QLocale& locale = QLocale(),
             const QTimeZone& zone = QTimeZone::systemTimeZone());

// The subtitle while the books' search index is being built, when searches take longer:
// "Search is still being prepared", after the span when there is one.
QString preparing(const QString& subtitle);

// "Showing the last 3 months. There is more before that."
QString olderMatches(SearchRange range);

// The client rows show only for a handful of clients: one says nothing the headline does
// not, and many are better read in the project cards.
bool showsClientRows(qsizetype clients);

// A project card's two lines and its identity.
QString cardTitle(const ProjectTotal& total);
QString cardSubtitle(const ProjectTotal& total);

// What the older-sessions check is keyed on: a new query, range or result count asks again.
QString olderCheckKey(const QString& query, SearchRange range, qsizetype results);

// Blanks and tabs at either end do not make a query; a line break does.
bool isBlankQuery(const QString& query);

} // namespace SearchTexts

} // namespace vok
