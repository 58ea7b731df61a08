#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vok {

// Rules that treat differently written forms of one client (case, accents, width, spacing)
// as the same client.
class ClientName {
public:
    ClientName() = delete;

    // What a suggestion request returns.
    struct Suggestions {
        QStringList shown;   // best first, at most the requested number
        qsizetype total = 0; // how many names matched, shown or not

        // Names compared by canonical equivalence, as every typed text.
        bool operator==(const Suggestions& other) const;

        static const Suggestions none;

        qsizetype hidden() const { return total > shown.size() ? total - shown.size() : 0; }
        bool isEmpty() const { return shown.isEmpty(); }
    };

    // The comparison key: folded, white space collapsed to single blanks, none at the ends.
    static QString fold(QStringView name);
    // The first name's key is not empty and equals the second's.
    static bool same(QStringView a, QStringView b);
    // One written form per client (the most frequent), sorted in the locale's standard order.
    static QStringList distinct(const QStringList& names);
    // The names containing the typed text (not the typed client itself), those beginning
    // with it first; `limit` must not be negative.
    static Suggestions suggestions(QStringView typed, const QStringList& names, qsizetype limit);
};

inline const ClientName::Suggestions ClientName::Suggestions::none{};

} // namespace vok
