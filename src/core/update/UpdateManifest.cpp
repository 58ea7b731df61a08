/*
 * Converts the update manifest between JSON bytes and its struct, and cuts the free-text release
 * notes into list items. Reading and writing each spell out the same five keys, so a key renamed
 * on one side must be renamed on the other. For the notes, one of two splitters is chosen for the
 * whole text, and its pieces are then trimmed, stripped of a list marker and filtered.
 */
#include "update/UpdateManifest.h"

#include "support/JsonRead.h"
#include "support/TextFolding.h"

#include <QTextBoundaryFinder>

namespace vok {

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    // The range takes in line feed, vertical tab, form feed and carriage return; the rest are next
    // line, line separator and paragraph separator.
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QStringList lines(const QString& text) {
    // Every break ends a piece, so CR LF leaves an empty piece between them.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last break is kept even when empty: "a\n" gives "a" and "".
    pieces.append(text.mid(start));
    return pieces;
}

QStringList sentences(const QString& text) {
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

QString withoutListMarker(const QString& item) {
    // Each marker is two UTF-16 units long, which is what lets mid(2) serve them all.
    for (QStringView marker : {u"- ", u"\u2022 ", u"* "}) {
        if (item.startsWith(marker))
            return item.mid(2);
    }
    return item;
}

} // namespace

QStringList UpdateManifest::noteItems() const {
    if (!notes || trimmed(*notes).isEmpty())
        return {};
    const QStringList pieces = notes->contains(u'\n') ? lines(*notes) : sentences(*notes);
    QStringList items;
    for (const QString& piece : pieces) {
        // Trimming comes first, so that an indented "  - Fix" has its marker at the very start.
        const QString item = withoutListMarker(trimmed(piece));
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

UpdateManifest UpdateManifest::fromJson(const QByteArray& bytes) {
    const QJsonObject object = parseJsonObject(bytes);
    UpdateManifest manifest;
    manifest.version = requiredString(object, "version");
    manifest.url = requiredString(object, "url");
    manifest.publishedAt = requiredDate(object, "publishedAt");
    manifest.notes = optionalString(object, "notes");
    manifest.publishedBy = optionalString(object, "publishedBy");
    return manifest;
}

JsonValue UpdateManifest::toJson() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("url"), url);
    object.insertDate(QStringLiteral("publishedAt"), publishedAt);
    object.insertIfPresent(QStringLiteral("notes"), notes);
    object.insertIfPresent(QStringLiteral("publishedBy"), publishedBy);
    return object;
}

} // namespace vok
