/*
 * Turns an archive, an import plan or a studio invite into the sentences shown about it, and
 * decides whether an import would add anything. The functions work from their arguments and keep
 * no state. The details on clashes and on differences name at most three items and share one
 * helper that joins them and counts the rest.
 */
#include "app/views/files/FileTexts.h"

#include "support/DateText.h"

#include <QStringList>

namespace vok::FileTexts {

namespace {

QString day(Instant t, const QLocale& locale, const QTimeZone& zone) {
    return dateFromSkeleton(t, u"yMMMd", locale, zone);
}

// " and <n> more" past the first three items.
QString listed(const QStringList& items, qsizetype total) {
    QString text = items.join(QStringLiteral("; "));
    // The full count, while `items` holds three at most: for 5 clashes the text names three and
    // ends in " and 2 more.".
    if (total > 3)
        text += QStringLiteral(" and %1 more").arg(total - 3);
    return text + QLatin1Char('.');
}

} // namespace

QString counted(qsizetype count, const QString& singular, const QString& plural,
                const QLocale& locale) {
    return locale.toString(qint64(count)) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

QString provenance(const HoursArchive& archive, const QLocale& locale, const QTimeZone& zone) {
    QStringList parts{QStringLiteral("Exported by ") + archive.machineName,
                      QStringLiteral("on ") + mediumDateShortTime(archive.createdAt, locale, zone)};
    // Without a span the sentence ends after the export date.
    if (const auto span = archive.span())
        parts << QStringLiteral("covering %1 to %2")
                     .arg(day(span->first, locale, zone), day(span->last, locale, zone));
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString clashDetail(const QList<ImportPlan::Clash>& clashes, const QLocale& locale,
                    const QTimeZone& zone) {
    QStringList items;
    // mid() returns what there is when the list is shorter than three.
    for (const ImportPlan::Clash& clash : clashes.mid(0, 3)) {
        // Only the first existing session's project is named, even when the clash lists several.
        const QString against = clash.existing.isEmpty() ? QStringLiteral("another session")
                                                         : clash.existing.first().projectName;
        items << mediumDateShortTime(clash.incoming.startedAt, locale, zone) +
                     QStringLiteral(", against ") + against;
    }
    return QStringLiteral("Adding them would count the same minutes twice. Left out unless you "
                          "say otherwise: ") +
           listed(items, clashes.size());
}

QString differenceDetail(const QList<ImportPlan::ProjectDifference>& differences) {
    QStringList items;
    // The three texts go in through one arg() call, so a "%1" inside a project's name is not
    // replaced in turn.
    for (const ImportPlan::ProjectDifference& difference : differences.mid(0, 3))
        items << QStringLiteral("%1: “%2” here, “%3” in the file")
                     .arg(difference.existing.serial, difference.existing.name,
                          difference.incoming.name);
    return QStringLiteral("The same number, named differently. These books keep their own names "
                          "unless you choose otherwise: ") +
           listed(items, differences.size());
}

// Clashes and differences count only when their choice is on. With 0 new sessions, 0 new projects
// and 2 clashes this is true until includeClashes is set, then false, as sessions becomes 2.
bool nothingToAdd(const std::optional<ImportPlan>& plan, const ImportPlan::Choices& choices) {
    if (!plan)
        return true;
    qsizetype sessions = plan->newEntries.count();
    if (choices.includeClashes)
        sessions += plan->clashes.size();
    qsizetype projects = plan->newProjects.size();
    if (choices.useIncomingProjectNames)
        projects += plan->differences.size();
    return sessions == 0 && projects == 0;
}

QString notConnected(const StudioInvite& invite) {
    QString drive = QStringLiteral("The drive");
    // An unnamed drive reads "The drive is not connected…".
    if (const auto name = invite.volumeName())
        drive += QStringLiteral(" “%1”").arg(*name);
    return drive + QStringLiteral(" is not connected to this computer yet. You can join now; Vok "
                                  "starts sharing as soon as it is.");
}

QString numberingDetail(const StudioInvite& invite, Instant now) {
    if (const auto& scheme = invite.numbering.scheme())
        return QStringLiteral("Filled in for you, like ") + scheme->example(now);
    return QStringLiteral("Typed by hand, as the studio numbers them");
}

QString welcomePicture(int step) {
    // welcomePanel limits the step to 0 to 3, so -1 gets the first picture and 7 the last, through
    // the default.
    switch (welcomePanel(step)) {
    case 0:
        return QStringLiteral("status-start");
    case 1:
        return QStringLiteral("status-good");
    case 2:
        return QStringLiteral("status-big");
    default:
        return QStringLiteral("status-strong");
    }
}

} // namespace vok::FileTexts
