// The model's search and export on ten years of one person's books: 100,000 sessions over
// 2,000 projects, generated once per run into the model's data folder. Each run goes through
// the model as the screens use it: a search from the query's assignment to its written
// results plus both totals, and a day's export from the fetch to the file and the message.
#include "BenchLargeBooks.h"
#include "app/model/AppModel.h"
#include "app/model/SavedFile.h"
#include "support/Calendar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace vok;

namespace {

using bench::TenYears;

constexpr Instant kFirstDay = TenYears::firstDay;
constexpr Instant kNow = TenYears::now;

class SaveTo final : public FileDialogs {
public:
    explicit SaveTo(QString path)
        : m_path(std::move(path)) {}
    std::optional<QString> chooseSaveFile(const Request&) override { return m_path; }
    std::optional<QString> chooseOpenFile(const Request&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const Request&) override { return std::nullopt; }

private:
    QString m_path;
};

class NoFileManager final : public Workspace {
public:
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
    void connectDrive(const QUrl&) override {}
};

struct Computer {
    TenYears& books = TenYears::shared();
    QTemporaryDir& dir = books.dir;

    std::unique_ptr<AppModel> makeModel() {
        Desktop desktop{.sleeper = std::make_shared<bench::NoPause>(),
                        .dialogs =
                            std::make_shared<SaveTo>(dir.filePath(QStringLiteral("day.csv"))),
                        .workspace = std::make_shared<NoFileManager>()};
        auto model = std::make_unique<AppModel>(books.defaults, desktop, books.dataFolder);
        model->tracker()->reload();
        return model;
    }
};

Computer& computer() {
    static Computer c;
    return c;
}

// Sets the query and waits until the search it starts has written its results.
void search(AppModel& model, const QString& query) {
    bool done = false;
    const auto connection = QObject::connect(&model, &AppModel::isSearchingChanged, &model,
                                             [&] { done = !model.isSearching(); });
    model.setSearchQuery(query);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

// A word in many notes over all time (capped at 5,000), and a client over the default three
// months.
void BM_SearchWithTotals(benchmark::State& state) {
    const bool everything = state.range(0) == 0;
    const QString query = everything ? QStringLiteral("facade") : QStringLiteral("client 17");
    auto model = computer().makeModel();
    model->setSearchRange(everything ? SearchRange::all : SearchRange::threeMonths);
    search(*model, query); // the store's first search reads every session once
    std::size_t rows = 0;
    for (auto _ : state) {
        search(*model, query);
        rows += std::size_t(model->searchTotalsByProject().size());
        rows += std::size_t(model->searchTotalsByClient().size());
    }
    state.SetLabel(query.toStdString());
    state.counters["results"] = double(model->searchResults().size());
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_SearchWithTotals)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The parts of a search on their own: the store's query, and the totals worked out from its
// results.
void BM_StoreSearchAlone(benchmark::State& state) {
    auto model = computer().makeModel();
    const QString query = QStringLiteral("facade");
    (void)model->store()->search(query, SearchRange::all, kNow, AppModel::searchLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            model->store()->search(query, SearchRange::all, kNow, AppModel::searchLimit));
}
BENCHMARK(BM_StoreSearchAlone)->Unit(benchmark::kMillisecond);

void BM_TotalsAlone(benchmark::State& state) {
    auto model = computer().makeModel();
    model->setSearchResults(model->store()->search(QStringLiteral("facade"), SearchRange::all, kNow,
                                                   AppModel::searchLimit));
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->searchTotalsByProject());
        benchmark::DoNotOptimize(model->searchTotalsByClient());
    }
}
BENCHMARK(BM_TotalsAlone)->Unit(benchmark::kMillisecond);

void BM_ExportDay(benchmark::State& state) {
    auto model = computer().makeModel();
    model->setHistoryDay(Calendar::current().startOfDay(kFirstDay + 2000 * 86400.0 + 43200));
    for (auto _ : state)
        QCoro::waitFor(model->exportSessions(ExportScope::day, EntryExporter::Format::csv));
    state.SetLabel(model->status() ? model->status()->text.toStdString() : std::string());
}
BENCHMARK(BM_ExportDay)->Unit(benchmark::kMillisecond);

// What writing the file costs the export of a day on its own.
void BM_WriteDayFileAlone(benchmark::State& state) {
    const QString path = computer().dir.filePath(QStringLiteral("alone.csv"));
    const QByteArray bytes(4000, 'x');
    for (auto _ : state)
        writeFileAtomically(path, bytes);
}
BENCHMARK(BM_WriteDayFileAlone)->Unit(benchmark::kMillisecond);

// The floor under any durable atomic write on this disk: 1 KB written to a temporary file,
// flushed with fsync and renamed into place, with nothing else.
void BM_BareWriteFsyncRename(benchmark::State& state) {
    const QByteArray path = computer().dir.filePath(QStringLiteral("bare.csv")).toLocal8Bit();
    const QByteArray temporary = path + ".part";
    const std::string bytes(1000, 'x');
    for (auto _ : state) {
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 &&
                             ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                             ::fsync(fd) == 0;
        if ((fd >= 0 && ::close(fd) != 0) || !written ||
            ::rename(temporary.constData(), path.constData()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_BareWriteFsyncRename)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ScopedClock clock(kNow);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
