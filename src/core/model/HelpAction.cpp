/*
 * Gives each help action its stored name and its button title, and finds an action by that name.
 * The enumerator's number is the index into the text table, so the enum and the table must keep
 * the same order.
 */
#include "model/HelpAction.h"

namespace vok {

namespace {

// rawValue is the identity that fromRawValue matches, so changing one orphans names already
// stored; title is display text and can change freely.
struct ActionText {
    QStringView rawValue;
    QStringView title;
};

// In case order.
constexpr std::array<ActionText, 11> kTexts{{
    {u"studioSettings", u"Open Studio settings"},
    {u"administrations", u"Open Administrations"},
    {u"saveInvitation", u"Save an invitation\u2026"},
    {u"projects", u"Open Projects"},
    {u"tasks", u"Open Tasks"},
    {u"personal", u"Open Personal"},
    {u"history", u"Open History"},
    {u"checkForUpdate", u"Check for an update"},
    {u"shareNow", u"Check the studio folder now"},
    {u"exportForAnotherMac", u"Export as a Vok file\u2026"},
    {u"importFile", u"Import a Vok file\u2026"},
}};

} // namespace

const std::array<HelpAction, 11>& HelpAction::allCases() {
    // HelpAction has no default constructor, so a list shorter than 11 fails to compile here,
    // whereas a short kTexts would compile with empty texts at its end.
    static constexpr std::array<HelpAction, 11> cases{
        studioSettings, administrations, saveInvitation,      projects,  tasks, personal, history,
        checkForUpdate, shareNow,        exportForAnotherMac, importFile};
    return cases;
}

std::optional<HelpAction> HelpAction::fromRawValue(QStringView raw) {
    for (HelpAction action : allCases()) {
        if (kTexts[action].rawValue == raw)
            return action;
    }
    return std::nullopt;
}

QString HelpAction::rawValue() const {
    return kTexts[m_value].rawValue.toString();
}

QString HelpAction::title() const {
    return kTexts[m_value].title.toString();
}

} // namespace vok
