/*
 * Times the small helpers that run once per row or per record: text folding and comparing, date
 * text, start of day, and JSON output. Each benchmark prepares its input before the loop and
 * passes the result to DoNotOptimize, so the compiler can't drop the call. The two names below are
 * shared, read-only inputs. The date benchmarks change their time on every iteration, so they
 * don't measure one repeated value.
 */
#include "support/Calendar.h"
#include "support/Iso8601.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"

#include <benchmark/benchmark.h>

namespace {

// A typical project name as people type it: 40 ASCII characters.
const QString kAsciiName = QStringLiteral("Acme Holding B.V. - Website Redesign 2024");
// Has accents and a dash outside ASCII, so folding it can be compared with folding the plain name
// above.
const QString kAccentedName = QString::fromUtf16(u"Société Générale — Réaménagement Zürich");

void foldAsciiName(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vok::fold(kAsciiName));
}
BENCHMARK(foldAsciiName);

void foldNonAsciiName(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vok::fold(kAccentedName));
}
BENCHMARK(foldNonAsciiName);

void foldedContainsAscii(benchmark::State& state) {
    // Folded once, ahead of the loop: foldedContains gets the name as it is but the needle already
    // folded.
    const QString needle = vok::fold(u"redesign");
    for (auto _ : state)
        benchmark::DoNotOptimize(vok::foldedContains(kAsciiName, needle));
}
BENCHMARK(foldedContainsAscii);

void standardOrderCompare(benchmark::State& state) {
    const vok::StandardOrder order(QLocale(QLocale::English, QLocale::UnitedStates));
    // Differs from kAsciiName only in its last digit, so nothing before the end decides the order.
    const QString other = QStringLiteral("Acme Holding B.V. - Website Redesign 2025");
    for (auto _ : state)
        benchmark::DoNotOptimize(order.compare(kAsciiName, other));
}
BENCHMARK(standardOrderCompare);

void iso8601Text(benchmark::State& state) {
    double t = 1709632800;
    for (auto _ : state)
        benchmark::DoNotOptimize(vok::iso8601String(t += 61));
}
BENCHMARK(iso8601Text);

void startOfDayAmsterdam(benchmark::State& state) {
    const vok::Calendar calendar = vok::Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    // Steps of an hour and a second move forward in time, with about 24 calls in a row falling on
    // the same day.
    double t = 1709632800;
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar.startOfDay(t += 3601));
}
BENCHMARK(startOfDayAmsterdam);

// Sessions of ten years visited out of time order, as a report grouped by person does.
void startOfDayOutOfOrder(benchmark::State& state) {
    const vok::Calendar calendar = vok::Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    std::uint64_t seed = 42;
    for (auto _ : state) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat quickly, so the shift drops them. The remainder
        // spreads the times over 3,650 days from the base.
        const double t = 1420070400.0 + static_cast<double>((seed >> 20) % (10 * 365 * 86400ULL));
        benchmark::DoNotOptimize(calendar.startOfDay(t));
    }
}
BENCHMARK(startOfDayOutOfOrder);

// Pretty, sorted JSON of session-like records, as the export writes it.
void jsonOfSessions(benchmark::State& state) {
    // The whole tree is built before the loop, so only turning it into text is timed.
    vok::JsonValue entries = vok::JsonValue::array();
    for (int i = 0; i < state.range(0); ++i) {
        vok::JsonValue entry = vok::JsonValue::object();
        entry.insert("id", QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"))
            .insert("client", QStringLiteral("Acme Holding"))
            .insert("projectName", kAccentedName)
            .insert("projectNumber", QStringLiteral("P24001"))
            .insert("note", QStringLiteral("Worked on the \"home\" page / header"))
            .insert("computer", QStringLiteral("Studio Mac"))
            .insert("task", QStringLiteral("Design"))
            .insertDate("startedAt", 1709632800.0 + i * 3600)
            .insertDate("endedAt", 1709636400.0 + i * 3600)
            .insert("durationSeconds", 3600)
            .insert("durationHours", 1.0 + (i % 100) / 100.0)
            .insert("pausedSeconds", 0)
            .insert("uploaded", i % 2 == 0);
        entries.append(std::move(entry));
    }
    vok::JsonValue root = vok::JsonValue::object();
    root.insert("version", 1).insert("entries", std::move(entries));
    for (auto _ : state)
        benchmark::DoNotOptimize(vok::toJson(root));
    // Reports records per second, which makes the runs of 1,000 and 100,000 comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(jsonOfSessions)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
