#pragma once

#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// One set of books: its own database, projects, clients, numbering and studio folder.
struct Administration {
    // How automatic numbers are made: prefix, optional two-digit year, zero-padded sequence.
    struct Scheme {
        QString prefix;
        bool includesYear = false;
        qint64 digits = 0; // may come from another computer's file: any value is survivable

        bool operator==(const Scheme& other) const;

        // prefix, "{yy}" with the year, then "{" + digits zeros + "}". A width outside 1..18
        // gives the empty field "{}", which no numbering can parse.
        QString pattern() const;
        // The first number the scheme hands out at that moment in the current calendar;
        // empty text when the pattern cannot be parsed.
        QString example(Instant now) const;

        JsonValue toJson() const;
        static Scheme fromJson(const QJsonObject& object);
    };

    // Numbers typed by hand (open) or handed out by a scheme (automatic).
    class Numbering {
    public:
        enum class Kind { open, automatic };

        Numbering() = default; // open
        static Numbering open() { return {}; }
        static Numbering automatic(Scheme scheme);

        Kind kind() const { return m_scheme ? Kind::automatic : Kind::open; }
        bool isOpen() const { return !m_scheme.has_value(); }
        // The scheme of an automatic numbering; absent for open.
        const std::optional<Scheme>& scheme() const { return m_scheme; }

        bool operator==(const Numbering&) const = default;

        // {"open":{}} or {"automatic":{"_0":scheme}}.
        JsonValue toJson() const;
        // Exactly one of "open" and "automatic" must be present (other keys are ignored).
        static Numbering fromJson(const QJsonObject& object);

    private:
        std::optional<Scheme> m_scheme;
    };

    QString id;
    QString name;
    Numbering numbering;
    bool keepsLocal = false;

    // The id of the built-in administration, which never shares anything.
    static constexpr QStringView defaultId = u"default";

    // Field-wise; texts by canonical equivalence.
    bool operator==(const Administration& other) const;

    bool isDefault() const { return id == defaultId; }
    bool isLocalOnly() const { return isDefault() || keepsLocal; }

    JsonValue toJson() const;
    // id and name required; a missing numbering reads as open, a missing keepsLocal as false.
    static Administration fromJson(const QJsonObject& object);
};

size_t qHash(const Administration::Scheme& scheme, size_t seed = 0) noexcept;
size_t qHash(const Administration::Numbering& numbering, size_t seed = 0) noexcept;
size_t qHash(const Administration& administration, size_t seed = 0) noexcept;

} // namespace vok
