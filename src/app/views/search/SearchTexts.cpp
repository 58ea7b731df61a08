/*
 * Turns search results, counts and ranges into the strings that the results model, the summary
 * card and the search screen show. The functions keep no state apart from one constant string, and
 * they build on each other: counted() supplies the number phrases, and day() both ends of a span.
 */
#include "app/views/search/SearchTexts.h"

#include "support/DateText.h"
#include "support/TextFolding.h"

namespace vok::SearchTexts {

QString counted(qsizetype count, const QString& one, const QString& many) {
    // Both arguments go in with one arg() call, so a percent sign in the words is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2").arg(QString::number(count), count == 1 ? one : many);
}

QString sessionCount(qsizetype sessions, qsizetype clients) {
    return QStringLiteral("across %1 · %2")
        .arg(counted(sessions, QStringLiteral("session"), QStringLiteral("sessions")),
             counted(clients, QStringLiteral("client"), QStringLiteral("clients")));
}

QString day(Instant moment, const QLocale& locale, const QTimeZone& zone) {
    return dateFromSkeleton(moment, u"yMMMd", locale, zone);
}

QString span(const std::optional<AppModel::ResultSpan>& span, const QLocale& locale,
             const QTimeZone& zone) {
    if (!span)
        return {};
    const QString from = day(span->from, locale, zone);
    const QString to = day(span->to, locale, zone);
    // The written days are compared, not the instants, so 09:00 and 17:00 on one day in `zone`
    // give a single date.
    return from == to ? from : QStringLiteral("%1 – %2").arg(from, to);
}

QString preparing(const QString& subtitle) {
    static const QString note = QStringLiteral("Search is still being prepared");
    return subtitle.isEmpty() ? note : subtitle + QStringLiteral(" · ") + note;
}

QString olderMatches(SearchRange range) {
    return QStringLiteral("Showing %1. There is more before that.").arg(range.description());
}

bool showsClientRows(qsizetype clients) {
    return clients >= 2 && clients <= 5;
}

QString cardTitle(const ProjectTotal& total) {
    // Without a client the project name moves up to the title, and cardSubtitle then repeats it.
    return total.project.clientName.isEmpty() ? total.project.name : total.project.clientName;
}

QString cardSubtitle(const ProjectTotal& total) {
    return QStringLiteral("%1 · %2").arg(
        total.project.name,
        counted(total.entries.size(), QStringLiteral("session"), QStringLiteral("sessions")));
}

QString olderCheckKey(const QString& query, SearchRange range, qsizetype results) {
    // The query is free text. Filling all three places at once keeps a typed "%2" as it is.
    return QStringLiteral("%1|%2|%3").arg(query, range.rawValue(), QString::number(results));
}

bool isBlankQuery(const QString& query) {
    return isBlank(query);
}

} // namespace vok::SearchTexts
