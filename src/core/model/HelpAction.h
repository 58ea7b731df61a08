#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vok {

// What a help answer's button asks the application to do. Stored and identified by the
// case name; the cases convert to and from the plain enumerator.
class HelpAction {
public:
    enum Value : std::uint8_t {
        studioSettings,
        administrations,
        saveInvitation,
        projects,
        tasks,
        personal,
        history,
        checkForUpdate,
        shareNow,
        exportForAnotherMac,
        importFile,
    };

    constexpr HelpAction(Value value)
        : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<HelpAction, 11>& allCases();
    // Exact match on the case name; anything else gives nothing.
    static std::optional<HelpAction> fromRawValue(QStringView raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The button title.
    QString title() const;

private:
    Value m_value;
};

inline size_t qHash(HelpAction action, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(HelpAction::Value(action)), seed);
}

} // namespace vok

template <>
struct std::hash<vok::HelpAction> {
    size_t operator()(vok::HelpAction action) const noexcept {
        return std::hash<int>{}(static_cast<int>(vok::HelpAction::Value(action)));
    }
};
