#pragma once

#include "export/HoursArchive.h"
#include "export/ImportPlan.h"
#include "model/StudioInvite.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vok {

// The sentences of the opened-file window and the welcome, worked out without widgets.
namespace FileTexts {

// The titles of the window's two answers.
inline const QString importTitle = QStringLiteral("Import hours");
inline const QString joinTitle = QStringLiteral("Join a studio");

// "0 sessions", "1 session", "400,000 sessions": digits grouped in the locale's way, singular
// only for 1.
QString counted(qsizetype count, const QString& singular, const QString& plural,
                const QLocale& locale = {});

// "Exported by <machine>, on <date and time>[, covering <first day> to <last day>]."
QString provenance(const HoursArchive& archive, const QLocale& locale = {},
                   const QTimeZone& zone = QTimeZone::systemTimeZone());
// What adding the clashing sessions would do, naming the first three.
QString clashDetail(const QList<ImportPlan::Clash>& clashes, const QLocale& locale = {},
                    const QTimeZone& zone = QTimeZone::systemTimeZone());
// The projects held here under another name, naming the first three.
QString differenceDetail(const QList<ImportPlan::ProjectDifference>& differences);
// True when adding would bring in no session and no project with these choices; the task
// list alone never counts.
bool nothingToAdd(const std::optional<ImportPlan>& plan, const ImportPlan::Choices& choices);

// "The drive “<name>” is not connected to this computer yet. …"
QString notConnected(const StudioInvite& invite);
// "Filled in for you, like <example>" or "Typed by hand, as the studio numbers them".
QString numberingDetail(const StudioInvite& invite, Instant now);

// The welcome's picture for a step; every step past the third is the last.
QString welcomePicture(int step);
inline constexpr int welcomeSteps = 4;
inline int welcomePanel(int step) {
    return step < 0 ? 0 : (step > 2 ? 3 : step);
}

} // namespace FileTexts

} // namespace vok
