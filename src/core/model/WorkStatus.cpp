/*
 * Maps the seconds worked today to a mood by scanning a fixed table of thresholds from the highest
 * down. The state before any work lives apart from the table, so forTime() never returns it and a
 * caller that gets nothing has to ask for it.
 */
#include "model/WorkStatus.h"

#include <iterator>

namespace vok {

const std::vector<WorkStatus>& WorkStatus::allCases() {
    // forTime() relies on the ascending order; a row out of place could hide another.
    static const std::vector<WorkStatus> table{
        {QStringLiteral("Off the mark"), QStringLiteral("status-start"),
         QStringLiteral("\U0001F3C3"), 0},
        {QStringLiteral("Good start"), QStringLiteral("status-good"),
         QStringLiteral("\u2615\uFE0F"), 1800},
        {QStringLiteral("Nice going"), QStringLiteral("status-nice"), QStringLiteral("\U0001F44F"),
         7200},
        {QStringLiteral("Strong day"), QStringLiteral("status-strong"),
         QStringLiteral("\U0001F525"), 14400},
        {QStringLiteral("Solid work"), QStringLiteral("status-solid"), QStringLiteral("\U0001F4AA"),
         21600},
        {QStringLiteral("Big day"), QStringLiteral("status-big"), QStringLiteral("\U0001F680"),
         28800},
        {QStringLiteral("Go home"), QStringLiteral("status-home"), QStringLiteral("\U0001F319"),
         39600},
    };
    return table;
}

const WorkStatus& WorkStatus::notStarted() {
    static const WorkStatus status{QStringLiteral("Nothing yet"), QStringLiteral("status-none"),
                                   QStringLiteral("\U0001F337"), 0};
    return status;
}

std::optional<WorkStatus> WorkStatus::forTime(double seconds) {
    // Written so that NaN falls through to absent.
    if (!(seconds > 0))
        return std::nullopt;
    const auto& table = allCases();
    // The first threshold reached from the top is the highest that fits: 10000 seconds passes over
    // 14400 and stops at 7200, "Nice going".
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (it->from <= seconds)
            return *it;
    }
    return std::nullopt;
}

} // namespace vok
