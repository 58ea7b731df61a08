/*
 * Compares, hashes and serializes the settings of one set of books, and turns a numbering scheme
 * into the field pattern that ProjectNumbering reads. JSON is nested the way the types are: an
 * administration writes its numbering, which wraps its scheme, and reading descends the same way.
 * Equality and hashing form pairs: a text compared with sameText is hashed with textHash, so a
 * field added to one side belongs in the other too.
 */
#include "model/Administration.h"

#include "model/ProjectNumbering.h"
#include "model/RecordText.h"
#include "support/Calendar.h"
#include "support/JsonRead.h"

namespace vok {

bool Administration::Scheme::operator==(const Scheme& o) const {
    return sameText(prefix, o.prefix) && includesYear == o.includesYear && digits == o.digits;
}

bool Administration::operator==(const Administration& o) const {
    return sameText(id, o.id) && sameText(name, o.name) && numbering == o.numbering &&
           keepsLocal == o.keepsLocal;
}

QString Administration::Scheme::pattern() const {
    // Out-of-range widths (possibly from another computer's file) write the empty field, which
    // cannot be parsed, rather than a huge or negative run of zeros.
    const qint64 width = digits >= 1 && digits <= ProjectNumbering::maximumWidth ? digits : 0;
    // Prefix "P" with the year and 3 digits gives "P{yy}{000}"; without the year it gives
    // "P{000}".
    return prefix + (includesYear ? QStringLiteral("{yy}") : QString()) + u'{' +
           QString(width, u'0') + u'}';
}

QString Administration::Scheme::example(Instant now) const {
    // A scheme with 0 digits has a pattern ending in "{}", for which next returns nothing, so the
    // result is empty text.
    return ProjectNumbering::next(pattern(), {}, now, Calendar::current()).value_or(QString());
}

JsonValue Administration::Scheme::toJson() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("prefix"), prefix);
    object.insert(QStringLiteral("includesYear"), includesYear);
    // Written as held, even outside the range pattern() accepts, so an odd width from another file
    // survives a round trip.
    object.insert(QStringLiteral("digits"), static_cast<long long>(digits));
    return object;
}

Administration::Scheme Administration::Scheme::fromJson(const QJsonObject& object) {
    Scheme scheme;
    scheme.prefix = requiredString(object, u"prefix");
    scheme.includesYear = requiredBool(object, u"includesYear");
    scheme.digits = requiredInt(object, u"digits");
    return scheme;
}

Administration::Numbering Administration::Numbering::automatic(Scheme scheme) {
    Numbering numbering;
    // Filling m_scheme is what makes the numbering automatic; kind() and isOpen() are derived from
    // it.
    numbering.m_scheme = std::move(scheme);
    return numbering;
}

JsonValue Administration::Numbering::toJson() const {
    JsonValue object = JsonValue::object();
    if (m_scheme) {
        JsonValue payload = JsonValue::object();
        payload.insert(QStringLiteral("_0"), m_scheme->toJson());
        object.insert(QStringLiteral("automatic"), std::move(payload));
    } else {
        object.insert(QStringLiteral("open"), JsonValue::object());
    }
    return object;
}

Administration::Numbering Administration::Numbering::fromJson(const QJsonObject& object) {
    const bool hasOpen = object.contains(u"open");
    const bool hasAutomatic = object.contains(u"automatic");
    // The flags are equal when both keys are present or both are missing, so {} is refused just
    // like an object holding both.
    if (hasOpen == hasAutomatic)
        throw DecodingError(QStringLiteral("Invalid number of keys found, expected one."));
    if (hasOpen) {
        requiredObject(object, u"open"); // its contents do not matter, its type does
        return open();
    }
    const QJsonObject payload = requiredObject(object, u"automatic");
    return automatic(Scheme::fromJson(requiredObject(payload, u"_0")));
}

JsonValue Administration::toJson() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("numbering"), numbering.toJson());
    object.insert(QStringLiteral("keepsLocal"), keepsLocal);
    return object;
}

Administration Administration::fromJson(const QJsonObject& object) {
    Administration administration;
    administration.id = requiredString(object, u"id");
    administration.name = requiredString(object, u"name");
    // Only absence falls back to open. A numbering that is present but malformed still throws out
    // of this function.
    if (const auto numbering = optionalObject(object, u"numbering"))
        administration.numbering = Numbering::fromJson(*numbering);
    administration.keepsLocal = optionalBool(object, u"keepsLocal").value_or(false);
    return administration;
}

size_t qHash(const Administration::Scheme& scheme, size_t seed) noexcept {
    return qHashMulti(seed, textHash(scheme.prefix), scheme.includesYear, scheme.digits);
}

size_t qHash(const Administration::Numbering& numbering, size_t seed) noexcept {
    if (const auto& scheme = numbering.scheme())
        return qHash(*scheme, seed ^ 1);
    // The leading :: is needed because the qHash overloads in vok hide the global one for a plain
    // int.
    return ::qHash(0, seed);
}

size_t qHash(const Administration& a, size_t seed) noexcept {
    return qHashMulti(seed, textHash(a.id), textHash(a.name), a.numbering, a.keepsLocal);
}

} // namespace vok
