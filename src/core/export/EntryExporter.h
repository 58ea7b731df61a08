#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstddef>
#include <optional>

namespace vok {

struct Calendar;

// Sessions as the bytes of an export file: CSV for spreadsheets, or JSON. The CSV row and its
// header are the timesheet files' too (SessionRow); the quoting is the dialect's own (CsvText).
struct EntryExporter {
    enum class Format { csv, json };

    // Every format, csv first.
    static QList<Format> allFormats() { return {Format::csv, Format::json}; }
    static QString rawValue(Format format);
    // The format with exactly that raw value; absent for any other text.
    static std::optional<Format> format(const QString& rawValue);
    static QString fileExtension(Format format);
    static QString displayName(Format format);

    // The 19 column names, "id" to "uploaded" (SessionRow's).
    static const QStringList& columns();

    // One session in the JSON export. It carries neither the internal flag nor a person.
    struct ExportedEntry {
        QString id;
        std::optional<QString> projectNumber; // absent while the project needs a number
        QString client;
        QString projectName;
        QString task;
        Instant startedAt = 0;
        std::optional<Instant> endedAt;
        long long durationSeconds = 0;
        double durationHours = 0;
        long long pausedSeconds = 0;
        QString note;
        QString computer;
        bool uploaded = false;

        // Open sessions count up to `now`.
        static ExportedEntry from(const TimeEntry& entry, Instant now);
        static ExportedEntry from(const TimeEntry& entry) { return from(entry, Clock::now()); }
        JsonValue toJson() const;

        bool operator==(const ExportedEntry&) const = default;
    };

    // The root of the JSON export.
    struct ExportFile {
        int version = 1;
        Instant exportedAt = 0;
        long long entryCount = 0;
        QList<ExportedEntry> entries;

        JsonValue toJson() const;

        bool operator==(const ExportFile&) const = default;
    };

    // The file's bytes: UTF-8 CSV without a byte-order mark, or the JSON document. Only the
    // JSON export can fail, with the encoder's error.
    static QByteArray data(const QList<TimeEntry>& entries, Format format, const QString& who);

    // The bytes of data() in pieces that follow one another, the sessions' lines encoded on
    // up to `threads` threads at once: a long export is encoded in a fraction of the time and
    // written piece by piece.
    static QList<QByteArray> dataInPieces(const QList<TimeEntry>& entries, Format format,
                                          const QString& who, std::size_t threads);

    // Header and one guarded, quoted line per session (earliest start first, stable), each line
    // ended by a line feed. Days and times are local to the system's time zone.
    static QString csv(const QList<TimeEntry>& entries, const QString& who);
    static QString csv(const QList<TimeEntry>& entries, const QString& who, const QTimeZone& zone);

    // Pretty-printed, sorted keys, slashes not escaped, whole-second UTC dates.
    static QByteArray json(const QList<TimeEntry>& entries);

    // The 19 raw fields of one session in column order, neither guarded nor quoted. Open
    // sessions count up to the current time.
    static QStringList row(const TimeEntry& entry, const QString& who);
    static QStringList row(const TimeEntry& entry, const QString& who, const QTimeZone& zone);
    // The rows of several sessions in one zone, sharing the zone's offset lookups.
    static QList<QStringList> rows(const QList<TimeEntry>& entries, const QString& who,
                                   const QTimeZone& zone);

    // An apostrophe in front of a field that a spreadsheet would take for a formula.
    static QString spreadsheetSafe(const QString& field);
    // The field in double quotes, inner quotes doubled, when it holds a comma, a double quote,
    // a line feed or a carriage return; otherwise unchanged.
    static QString escape(const QString& field);

    // "vok-", the person's safe name and "-" when the trimmed name is not empty, the first
    // and (when they differ) "_" and the last day of the sessions in the calendar, or today
    // without sessions, then "." and the format's extension.
    static QString suggestedFilename(const QList<TimeEntry>& entries, Format format,
                                     const QString& who, const Calendar& calendar);

private:
    // The CSV text as UTF-8 bytes, written straight into one buffer.
    static QByteArray csvBytes(const QList<TimeEntry>& entries, const QString& who,
                               const QTimeZone& zone);
};

} // namespace vok
