#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace vok {

// What the text typed into the project search probably is, so that the add-project form can
// put it in the right field.
struct SearchGuess {
    enum class Kind { number, client, nothing };

    Kind kind = Kind::nothing;
    QString text; // number: the trimmed query; client: the known spelling or the trimmed query

    static SearchGuess number(QString text) { return {Kind::number, std::move(text)}; }
    static SearchGuess client(QString text) { return {Kind::client, std::move(text)}; }
    static SearchGuess nothing() { return {}; }

    // The case, and the text by canonical equivalence.
    bool operator==(const SearchGuess& other) const;

    // `numbers`: the administration's project numbers; `clients`: the known client names;
    // `schemePrefix`: the numbering scheme's prefix, absent when numbers are typed by hand.
    static SearchGuess classify(QStringView typed, const QStringList& numbers,
                                const QStringList& clients,
                                const std::optional<QString>& schemePrefix);
};

} // namespace vok
