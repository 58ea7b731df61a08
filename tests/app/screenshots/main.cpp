// Renders every registered scene, light and dark, to PNG files:
//   vok-screenshots <folder> [scene-name-prefix]

#include "Settle.h"
#include "Shots.h"

#include "app/model/SerialQueue.h"
#include "app/views/components/KeyboardRules.h"
#include "app/views/components/Palette.h"
#include "app/views/components/PlainText.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace vok::shots {

namespace {

std::map<QString, Scene>& scenes() {
    static std::map<QString, Scene> all;
    return all;
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

} // namespace

Registration::Registration(const char* name, Scene scene) {
    scenes().emplace(QString::fromUtf8(name), std::move(scene));
}

Shot::Shot(QString folder, QString scene, bool dark)
    : m_folder(std::move(folder))
    , m_scene(std::move(scene))
    , m_dark(dark)
    , m_time(std::make_shared<testing::VirtualTime>(testing::kWednesdayMorning))
    , m_computer(std::make_unique<testing::Computer>(m_time)) {}

Shot::~Shot() {
    m_model.reset();
    m_computer.reset();
}

AppModel& Shot::model() {
    if (!m_model) {
        m_model = m_computer->makeModel();
        testing::run(m_model->bootstrap());
    }
    return *m_model;
}

void Shot::take(QWidget& widget, const QString& variant, QSize size, QWidget* focus) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.ensurePolished();
    if (widget.layout())
        widget.layout()->activate();
    widget.resize(size.isValid() ? size : widget.sizeHint().expandedTo(widget.minimumSizeHint()));
    // A layout may ask for another once it settles (a toolbar giving up words): let it.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (focus) {
        QApplication::setActiveWindow(&widget);
        focus->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    const qreal ratio = widget.devicePixelRatioF();
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QApplication::palette().color(QPalette::Window));
    widget.render(&image);
    QString name = m_scene;
    if (!variant.isEmpty())
        name += QLatin1Char('-') + variant;
    name += m_dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    image.save(QDir(m_folder).filePath(name));
    widget.hide();
}

// A scene in motion sets its frame itself: the run must not go on with the clock on the wall
// before the picture is taken.
class StillAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return 0; }
};

} // namespace vok::shots

int main(int argc, char** argv) {
    using namespace vok::shots;
    ::setenv("TZ", "Europe/Amsterdam", 1);
    // Laid out and drawn at the same scale, as on a HiDPI screen: text measured at one scale
    // and drawn at another comes out wider than its room.
    ::setenv("QT_SCALE_FACTOR", "2", 0);
    // A screen of a person's size (1440×900 at that scale): what sizes itself by the screen,
    // as a popup does, comes out as it does on a desktop, not squeezed onto the offscreen
    // platform's default of 800×600 pixels.
    QTemporaryDir screenFolder;
    const QString screenFile = screenFolder.filePath(QStringLiteral("screen.json"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && screenFolder.isValid()) {
        QFile screen(screenFile);
        if (screen.open(QIODevice::WriteOnly) &&
            screen.write(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 2880,
                "height": 1800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenFile));
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Pictures at rest; a scene in motion turns it on and sets the frame itself.
    ::setenv("VOK_NO_MOTION", "1", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Labels and tooltips as the program shows them.
    vok::showTypedTextAsPlainText();
    // The focus rings and keys of the program's windows.
    vok::useKeyboardRules();
    StillAnimationDriver still;
    still.install();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // An option is never taken for the output folder: "--list" once became a folder of pictures.
    const char* usage = "usage: vok-screenshots <folder> [scene prefix]\n"
                        "Renders every scene whose name starts with the prefix, light and dark,\n"
                        "to PNG files in the folder.\n";
    const char* const* option =
        std::find_if(argv + 1, argv + argc, [](const char* a) { return a[0] == '-'; });
    if (option != argv + argc && (qstrcmp(*option, "--help") == 0 || qstrcmp(*option, "-h") == 0)) {
        out << usage;
        return 0;
    }
    if (option != argv + argc || argc < 2 || argc > 3) {
        if (option != argv + argc)
            err << "vok-screenshots: unknown option " << *option << "\n";
        err << usage;
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    int written = 0;
    for (const auto& [name, scene] : scenes()) {
        if (!name.startsWith(prefix))
            continue;
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? vok::Palette::darkPalette() : lightPalette());
            Shot shot(folder, name, dark);
            scene(shot);
            ++written;
        }
    }
    vok::testing::settleWorkers();
    out << "Rendered " << written << " scene(s) into " << folder << "\n";
    return 0;
}
