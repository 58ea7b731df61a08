// Opening the panel under the tray item, from the click to its first paint, on books of
// 100,000 sessions over 2,000 projects with a session running. Goal: under 50 ms.
#include "BenchBooks.h"

#include "app/model/AppModel.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vok;

namespace {

void BM_OpenPanelToFirstPaint(benchmark::State& state) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString settings = root.filePath(QStringLiteral("settings.json"));
    bench::fillBooks(data, settings, 100'000, true);
    AppModel model(std::make_shared<Defaults>(settings), Desktop{}, data);
    QCoro::waitFor(model.bootstrap());
    QCoreApplication::processEvents();

    // Made once at start, as the program does; each opening shows and paints it.
    TrackerPopover* panel = assemblePanel(model);
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    QImage frame(panel->sizeHint() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        panel->show();
        panel->shown();
        QCoreApplication::processEvents();
        panel->render(&frame);
        state.PauseTiming();
        panel->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    delete panel;
}
BENCHMARK(BM_OpenPanelToFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
