#pragma once

#include "model/HelpAction.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vok {

// One entry of the built-in help book.
struct HelpTopic {
    enum class Kind { tip, answer };

    // The groups answers are shown under; stored and identified by the case name.
    class Group {
    public:
        enum Value : std::uint8_t { start, studio, books, hours, app };

        constexpr Group(Value value)
            : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        static const std::array<Group, 5>& allCases();
        // Exact match on the case name; anything else gives nothing.
        static std::optional<Group> fromRawValue(QStringView raw);

        QString rawValue() const;
        QString id() const { return rawValue(); }
        QString title() const;

    private:
        Value m_value;
    };

    QString id; // unique and stable: help links name a topic by it
    Kind kind = Kind::tip;
    Group group = Group::start;
    QString question;
    QString answer;       // paragraphs separated by one empty line
    QStringList keywords; // lower case
    std::vector<HelpAction> actions;

    bool operator==(const HelpTopic& other) const = default;
};

} // namespace vok
