#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vok {

// Folding and matching behind every search: case, diacritics and character width are ignored.
class Search {
public:
    Search() = delete;

    // Folded for case, diacritics and width in the current locale; nothing trimmed or collapsed.
    static QString fold(QStringView text);

    // A search query in folded form.
    struct Needle {
        QString folded;

        Needle() = default;
        // Folds the query trimmed of white space and line breaks at both ends.
        explicit Needle(QStringView query);

        bool isEmpty() const { return folded.isEmpty(); }

        // For a haystack already passed through Search::fold: a plain substring test.
        bool matchesFolded(QStringView foldedText) const;
        // True when any non-empty text contains the needle, ignoring case, diacritics and
        // width (no locale). An empty needle matches everything, even an empty list.
        bool matchesRaw(const QStringList& texts) const;

        bool operator==(const Needle& other) const = default;
    };

    // Needle(query).matchesRaw(texts).
    static bool matches(QStringView query, const QStringList& texts);
};

} // namespace vok
