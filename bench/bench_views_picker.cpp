// One keystroke in the panel's picker over 10,000 projects: the search text changes, the first
// match is armed, and the picker lays out and paints its list into an image. Goal: under 8 ms
// per keystroke.
#include "app/model/AppModel.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/ProjectPicker.h"
#include "model/Project.h"
#include "support/Instant.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace vok;

namespace {

constexpr int kProjects = 10'000;

struct Panel {
    QTemporaryDir root;
    std::unique_ptr<AppModel> model;
    PanelState state;
    std::unique_ptr<ProjectPicker> picker;
    QLineEdit* field = nullptr;
    QImage image;

    Panel() {
        auto defaults = std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
        model =
            std::make_unique<AppModel>(defaults, Desktop{}, root.filePath(QStringLiteral("data")));
        const Instant now = Clock::now();
        QList<Project> projects;
        for (int i = 0; i < kProjects; ++i)
            projects.append(
                Project{.serial = QStringLiteral("26.%1").arg(i, 5, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1 Überarbeitung").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i % 40),
                        .updatedAt = now - 86400,
                        .createdAt = now - 30 * 86400});
        model->store()->mergeProjects(projects);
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
    QStringList steps;
    for (qsizetype n = 1; n <= query.size(); ++n)
        steps.append(query.left(n));
    for (qsizetype n = query.size() - 1; n >= 0; --n)
        steps.append(query.left(n));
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
