/*
 * Turns a help group into its stored name or its heading, and a stored name back into a group,
 * through one table indexed by the case's number.
 */
#include "model/HelpTopic.h"

namespace vok {

namespace {

struct GroupText {
    QStringView rawValue;
    QStringView title;
};

// In case order.
constexpr std::array<GroupText, 5> kGroupTexts{{
    {u"start", u"Getting started"},
    {u"studio", u"The studio folder"},
    {u"books", u"Administrations"},
    {u"hours", u"Hours and timesheets"},
    {u"app", u"The app itself"},
}};

} // namespace

// A new case needs an entry here as well as a table row: fromRawValue tries only these groups.
const std::array<HelpTopic::Group, 5>& HelpTopic::Group::allCases() {
    static constexpr std::array<Group, 5> cases{start, studio, books, hours, app};
    return cases;
}

std::optional<HelpTopic::Group> HelpTopic::Group::fromRawValue(QStringView raw) {
    for (Group group : allCases()) {
        if (kGroupTexts[group].rawValue == raw)
            return group;
    }
    return std::nullopt;
}

QString HelpTopic::Group::rawValue() const {
    return kGroupTexts[m_value].rawValue.toString();
}

QString HelpTopic::Group::title() const {
    return kGroupTexts[m_value].title.toString();
}

} // namespace vok
