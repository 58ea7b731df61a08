// One keystroke in the panel's picker over 10,000 projects: the search text changes, the first
// match is armed, and the picker lays out and paints its list into an image. Goal: under 8 ms
// per keystroke.
#include "BenchLargeBooks.h"
#include "app/model/AppModel.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectPicker.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace vok;

namespace {

struct Panel : bench::ManyProjects {
    PanelState state;
    std::unique_ptr<ProjectPicker> picker;
    QLineEdit* field = nullptr;
    QImage image;

    Panel() {
        model->tracker()->reload();
        picker = std::make_unique<ProjectPicker>(*model, state);
        picker->setAttribute(Qt::WA_DontShowOnScreen);
        picker->setFixedWidth(380);
        picker->show();
        field = picker->findChild<QLineEdit*>(QStringLiteral("searchField"));
        image = QImage(QSize(380, 600) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
    }

    // What a key in the search field does, then the repaint.
    void keystroke(const QString& text) {
        field->setText(text);
        Q_EMIT field->textEdited(text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        picker->resize(picker->width(), picker->sizeHint().height());
        image.fill(Qt::transparent);
        picker->render(&image);
    }
};

void typing(benchmark::State& state, const QString& query) {
    Panel panel;
    const QStringList steps = bench::keystrokes(query);
    qsizetype step = 0;
    for (auto _ : state) {
        panel.keystroke(steps[step]);
        step = (step + 1) % steps.size();
    }
}

// From 200 matches (the cap) to a handful.
void BM_PickerTypeAProjectName(benchmark::State& state) {
    typing(state, QStringLiteral("project 4711"));
}
BENCHMARK(BM_PickerTypeAProjectName)->Unit(benchmark::kMillisecond);

// Few or no matches: "Nothing matches" takes the list's place.
void BM_PickerTypeARareText(benchmark::State& state) {
    typing(state, QStringLiteral("uberarbeitung 9999x"));
}
BENCHMARK(BM_PickerTypeARareText)->Unit(benchmark::kMillisecond);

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
