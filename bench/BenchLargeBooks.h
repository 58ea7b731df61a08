#pragma once

// Large books for the search and picker benchmarks, shared by the model's and the screens'
// measurements so that both read the same data.

#include "BenchModelSeams.h"
#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "support/Instant.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <limits>
#include <map>
#include <memory>
#include <random>

namespace vok::bench {

// Ten years of one person's books: 100,000 sessions over 2,000 projects (one in five
// archived) of 300 clients, a third without a note, the rest noted with two of a dozen words.
// Generated once per run into a temporary data folder.
struct TenYears {
    static constexpr int sessions = 100'000;
    static constexpr int projects = 2'000;
    static constexpr int clients = 300;
    static constexpr Instant firstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
    static constexpr int days = 3652;
    static constexpr Instant now = firstDay + days * 86400.0;

    QTemporaryDir dir;
    QString dataFolder = dir.filePath(QStringLiteral("data"));
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(dir.filePath(QStringLiteral("settings.json")));

    TenYears() {
        std::mt19937_64 random(42);
        QDir().mkpath(dataFolder);
        EntryStore store(EntryStore::url(QStringLiteral("default"), dataFolder));
        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        QList<Project> all;
        for (int i = 0; i < projects; ++i)
            all.append(Project{
                .serial = QStringLiteral("P%1").arg(15000 + i),
                .name = QStringLiteral("Project %1 %2").arg(i).arg(QLatin1String(words[i % 12])),
                .clientName = QStringLiteral("Client %1").arg(i % clients),
                .isActive = i % 5 != 0,
                .updatedAt = firstDay,
                .createdAt = firstDay});
        store.mergeProjects(all);

        QList<TimeEntry> entries;
        entries.reserve(sessions);
        std::uniform_int_distribution<int> pick(0, projects - 1);
        std::uniform_int_distribution<int> word(0, 11);
        std::uniform_int_distribution<std::uint64_t> bits;
        const double spacing = days * 86400.0 / sessions;
        for (int i = 0; i < sessions; ++i) {
            const Project& p = all[pick(random)];
            TimeEntry e;
            e.id = QStringLiteral("%1-0000-4000-8000-%2")
                       .arg(bits(random) >> 32, 8, 16, QLatin1Char('0'))
                       .arg(i, 12, 10, QLatin1Char('0'))
                       .toUpper();
            e.machineName = QStringLiteral("Desk");
            e.startedAt = firstDay + i * spacing;
            e.endedAt = e.startedAt + 0.9 * spacing;
            e.projectSerial = p.serial;
            e.projectName = p.name;
            e.clientName = p.clientName;
            e.isInternal = i % 50 == 0;
            if (e.isInternal) {
                e.projectSerial.clear();
                e.clientName.clear();
                e.projectName = QStringLiteral("Administration");
            }
            e.note = i % 3 == 0 ? QString()
                                : QStringLiteral("%1 %2").arg(QLatin1String(words[word(random)]),
                                                              QLatin1String(words[word(random)]));
            e.task = QStringLiteral("Design");
            e.createdAt = e.startedAt;
            e.updatedAt = *e.endedAt;
            entries.append(std::move(e));
        }
        store.saveAll(entries);
    }

    // Made once, on first use.
    static TenYears& shared() {
        static TenYears books;
        return books;
    }
};

// An administration of 10,000 projects of 40 clients, touched a day ago, in a fresh data
// folder, with the model over it. The projects are in the store; the tracker is not read yet.
struct ManyProjects {
    static constexpr int count = 10'000;

    Instant now = Clock::now();
    QTemporaryDir root;
    std::unique_ptr<AppModel> model;
    QList<Project> projects;

    ManyProjects() {
        auto defaults = std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
        model =
            std::make_unique<AppModel>(defaults, Desktop{}, root.filePath(QStringLiteral("data")));
        for (int i = 0; i < count; ++i)
            projects.append(
                Project{.serial = QStringLiteral("26.%1").arg(i, 5, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1 Überarbeitung").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i % 40),
                        .updatedAt = now - 86400,
                        .createdAt = now - 30 * 86400});
        model->store()->mergeProjects(projects);
    }
};

// Books of `sessions` sessions over the same ten years as TenYears, 2,000 projects of 300 clients,
// a third without a note and the rest noted with two of a dozen words, written by SQLite itself
// into books of the layout before the search index. The first open migrates them.
struct LargeBooks {
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString path = EntryStore::url(QStringLiteral("default"), data);
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(dir.filePath(QStringLiteral("settings.json")));
    QString plainPath;
    bool indexed = false; // the index is whole and no build is under way

    explicit LargeBooks(int sessions) {
        QDir().mkpath(data);
        {
            EntryStore store(path);
            QList<Project> projects;
            for (int i = 0; i < TenYears::projects; ++i)
                projects.append(
                    Project{.serial = QStringLiteral("P%1").arg(15000 + i),
                            .name = QStringLiteral("Project %1 %2").arg(i).arg(word(i % 12)),
                            .clientName = QStringLiteral("Client %1").arg(i % TenYears::clients),
                            .isActive = i % 5 != 0,
                            .updatedAt = TenYears::firstDay,
                            .createdAt = TenYears::firstDay});
            store.mergeProjects(projects);
        }
        SQLiteDatabase db(path);
        db.transaction([&] {
            unindex(db);
            db.run(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "?1 - 1), s AS (SELECT i, i % 50 = 0 AS internal, (i * 7919) % 2000 AS p, "
                       "?2 + i * ?3 AS start FROM n) "
                       "INSERT INTO entries (id, machine_name, started_at, ended_at, "
                       "project_serial, project_name, client_name, note, is_internal, task, "
                       "created_at, updated_at) SELECT printf('%08X-0000-4000-8000-%012d', "
                       "(i * 2654435761) % 4294967296, i), 'Desk', start, start + 0.9 * ?3, "
                       "CASE WHEN internal THEN '' ELSE 'P' || (15000 + p) END, "
                       "CASE WHEN internal THEN 'Administration' ELSE 'Project ' || p || ' ' || "
                       "json_extract(?4, '$[' || (p % 12) || ']') END, "
                       "CASE WHEN internal THEN '' ELSE 'Client ' || (p % 300) END, "
                       "CASE WHEN i % 3 = 0 THEN '' ELSE json_extract(?4, '$[' || (i * 31 % 12) "
                       "|| ']') || ' ' || json_extract(?4, '$[' || (i * 17 / 3 % 12) || ']') END, "
                       "internal, 'Design', start, start + 0.9 * ?3 FROM s;"),
                   {sessions, TenYears::firstDay, TenYears::days * 86400.0 / sessions, wordList()});
        });
    }

    static QString word(int i) {
        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        return QString::fromLatin1(words[i]);
    }
    static QString wordList() {
        QStringList quoted;
        for (int i = 0; i < 12; ++i)
            quoted.append(u'"' + word(i) + u'"');
        return u'[' + quoted.join(u',') + u']';
    }

    // Back to the layout before the index: the books a new version first opens.
    static void unindex(SQLiteDatabase& db) {
        SearchIndex::drop(db);
        db.execute(QStringLiteral("PRAGMA user_version = 5;"));
    }
    void unindex() {
        SQLiteDatabase db(path);
        db.transaction([&] { unindex(db); });
        indexed = false;
    }

    // Builds the index whole, outside any timing, so that a search goes through it.
    void buildIndex() {
        if (indexed)
            return;
        EntryStore store(path, EntryStore::IndexBuild::onRequest);
        while (store.stepSearchIndex(std::numeric_limits<int>::max())) {
        }
        indexed = true;
    }

    std::unique_ptr<AppModel> openModel() {
        Desktop desktop{.sleeper = std::make_shared<bench::NoPause>()};
        auto model = std::make_unique<AppModel>(defaults, desktop, data);
        model->tracker()->reload();
        return model;
    }

    // A copy with the whole index, for the cost of keeping it. Opening makes the index's
    // triggers again, so a store that is to keep no index has them dropped by dropTriggers()
    // after it opened: its writes then note nothing and fold nothing.
    const QString& plainCopy() {
        if (plainPath.isEmpty()) {
            buildIndex();
            plainPath = dir.filePath(QStringLiteral("plain.sqlite3"));
            QFile::copy(path, plainPath);
        }
        return plainPath;
    }
    static void dropTriggers(const QString& path) {
        SQLiteDatabase db(path);
        db.execute(QStringLiteral("DROP TRIGGER entries_search_insert;\n"
                                  "DROP TRIGGER entries_search_update;\n"
                                  "DROP TRIGGER entries_search_delete;"));
    }
};

inline LargeBooks& largeBooks(int sessions) {
    static std::map<int, std::unique_ptr<LargeBooks>> made;
    auto& books = made[sessions];
    if (!books)
        books = std::make_unique<LargeBooks>(sessions);
    return *books;
}

// The texts a search field holds while `query` is typed letter by letter and erased again: one
// a keystroke.
inline QStringList keystrokes(const QString& query) {
    QStringList steps;
    for (qsizetype n = 1; n <= query.size(); ++n)
        steps.append(query.left(n));
    for (qsizetype n = query.size() - 1; n >= 0; --n)
        steps.append(query.left(n));
    return steps;
}

} // namespace vok::bench
