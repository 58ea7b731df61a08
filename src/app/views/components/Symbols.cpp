/*
 * Turns symbol names into tinted pixmaps and icons. A fixed table maps each name to an SVG
 * resource and two extras, a disc and a badge; draw() writes the tint into the SVG source and
 * renders it, and Symbols::pixmap() keeps the result in QPixmapCache. Symbols::icon() wraps a name
 * and tint in an engine that goes back through Symbols::pixmap() at each paint, so icons and plain
 * pixmaps share the cached pictures. The SVG sources are kept in an unlocked static hash, so
 * drawing belongs on the GUI thread.
 */
#include "app/views/components/Symbols.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace vok {

namespace {

// How a name is drawn: the outline it is drawn from, a tinted disc behind it for the filled
// variants, and a dot at the top right for the badged ones.
struct Drawing {
    // The base name alone; path() adds the folder and the extension. The pointer is not owned: the
    // table and the fallback use string literals, which last as long as the program.
    const char* file;
    bool filled = false;
    bool badge = false;
};

// Built on the first call and never changed afterwards, so references into it stay valid. The
// values after the file name are filled, then badge: {"clock", true} has a disc, {"hard-drive",
// false, true} just a dot. Several names may share one outline, as "number" and "number.circle"
// do. A new entry needs an SVG of that base name among the icon resources.
const QHash<QString, Drawing>& table() {
    static const QHash<QString, Drawing> drawings = {
        {QStringLiteral("clock"), {"clock"}},
        {QStringLiteral("clock.fill"), {"clock", true}},
        {QStringLiteral("clock.badge"), {"clock", false, true}},
        {QStringLiteral("clock.badge.fill"), {"clock", true, true}},
        {QStringLiteral("clock.badge.exclamationmark.fill"), {"clock-alert", true}},
        {QStringLiteral("clock.arrow.circlepath"), {"history"}},
        {QStringLiteral("pause.circle.fill"), {"circle-pause", true}},
        {QStringLiteral("play.fill"), {"play", true}},
        {QStringLiteral("pause.fill"), {"pause", true}},
        {QStringLiteral("pause"), {"pause"}},
        {QStringLiteral("stop"), {"square"}},
        {QStringLiteral("stop.fill"), {"square", true}},
        {QStringLiteral("record.circle"), {"circle-dot"}},
        {QStringLiteral("largecircle.fill.circle"), {"circle-dot", true}},
        {QStringLiteral("circle"), {"circle"}},
        {QStringLiteral("circle.dotted"), {"circle-dashed"}},
        {QStringLiteral("xmark"), {"x"}},
        {QStringLiteral("xmark.circle.fill"), {"circle-x", true}},
        {QStringLiteral("checkmark"), {"check"}},
        {QStringLiteral("checkmark.circle"), {"circle-check"}},
        {QStringLiteral("checkmark.circle.fill"), {"circle-check", true}},
        {QStringLiteral("chevron.up"), {"chevron-up"}},
        {QStringLiteral("chevron.down"), {"chevron-down"}},
        {QStringLiteral("chevron.left"), {"chevron-left"}},
        {QStringLiteral("chevron.right"), {"chevron-right"}},
        {QStringLiteral("chevron.up.chevron.down"), {"chevrons-up-down"}},
        {QStringLiteral("arrow.up.arrow.down"), {"arrow-up-down"}},
        {QStringLiteral("arrow.clockwise"), {"refresh-cw"}},
        {QStringLiteral("arrow.uturn.backward"), {"undo-2"}},
        {QStringLiteral("arrow.up.right"), {"arrow-up-right"}},
        {QStringLiteral("arrow.up.forward.app"), {"square-arrow-out-up-right"}},
        {QStringLiteral("arrow.up.doc"), {"file-up"}},
        {QStringLiteral("arrow.up.circle"), {"circle-arrow-up"}},
        {QStringLiteral("arrow.down.circle"), {"circle-arrow-down"}},
        {QStringLiteral("arrow.down.circle.fill"), {"circle-arrow-down", true}},
        {QStringLiteral("arrow.right.circle"), {"circle-arrow-right"}},
        {QStringLiteral("arrow.triangle.swap"), {"arrow-left-right"}},
        {QStringLiteral("calendar"), {"calendar"}},
        {QStringLiteral("ellipsis"), {"ellipsis"}},
        {QStringLiteral("ellipsis.circle"), {"circle-ellipsis"}},
        {QStringLiteral("envelope.badge.person.crop"), {"mail-plus"}},
        {QStringLiteral("exclamationmark.triangle"), {"triangle-alert"}},
        {QStringLiteral("exclamationmark.triangle.fill"), {"triangle-alert", true}},
        {QStringLiteral("externaldrive"), {"hard-drive"}},
        {QStringLiteral("externaldrive.badge.checkmark"), {"hard-drive", false, true}},
        {QStringLiteral("externaldrive.badge.questionmark"), {"hard-drive"}},
        {QStringLiteral("externaldrive.badge.exclamationmark"), {"hard-drive", false, true}},
        {QStringLiteral("externaldrive.badge.xmark"), {"hard-drive"}},
        {QStringLiteral("externaldrive.connected.to.line.below"), {"hard-drive"}},
        {QStringLiteral("internaldrive"), {"hard-drive"}},
        {QStringLiteral("mount"), {"hard-drive"}},
        {QStringLiteral("folder"), {"folder"}},
        {QStringLiteral("folder.badge.plus"), {"folder-plus"}},
        {QStringLiteral("gearshape"), {"settings"}},
        {QStringLiteral("hammer"), {"hammer"}},
        {QStringLiteral("info.circle"), {"info"}},
        {QStringLiteral("laptopcomputer"), {"laptop"}},
        {QStringLiteral("checklist"), {"list-checks"}},
        {QStringLiteral("list.bullet"), {"list"}},
        {QStringLiteral("list.bullet.rectangle"), {"list"}},
        {QStringLiteral("magnifyingglass"), {"search"}},
        {QStringLiteral("number"), {"hash"}},
        {QStringLiteral("command"), {"keyboard"}},
        {QStringLiteral("number.circle"), {"hash"}},
        {QStringLiteral("person"), {"user"}},
        {QStringLiteral("person.2"), {"users"}},
        {QStringLiteral("person.crop.circle"), {"circle-user"}},
        {QStringLiteral("plus"), {"plus"}},
        {QStringLiteral("plus.circle"), {"circle-plus"}},
        {QStringLiteral("minus.circle"), {"circle-minus"}},
        {QStringLiteral("power"), {"power"}},
        {QStringLiteral("questionmark.circle"), {"circle-help"}},
        {QStringLiteral("square.and.arrow.down"), {"download"}},
        {QStringLiteral("square.and.pencil"), {"square-pen"}},
        {QStringLiteral("tag"), {"tag"}},
        {QStringLiteral("trash"), {"trash-2"}},
        {QStringLiteral("tray"), {"inbox"}},
        {QStringLiteral("books.vertical"), {"library"}},
        {QStringLiteral("chart.bar"), {"chart-column"}},
        {QStringLiteral("textformat.123"), {"type"}},
        {QStringLiteral("menubar.arrow.up.rectangle"), {"panel-top"}},
        // The work-status pictures.
        {QStringLiteral("status-none"), {"flower-2"}},
        {QStringLiteral("status-start"), {"footprints"}},
        {QStringLiteral("status-good"), {"coffee"}},
        {QStringLiteral("status-nice"), {"thumbs-up"}},
        {QStringLiteral("status-strong"), {"flame"}},
        {QStringLiteral("status-solid"), {"dumbbell"}},
        {QStringLiteral("status-big"), {"rocket"}},
        {QStringLiteral("status-home"), {"moon"}},
    };
    return drawings;
}

constexpr Drawing fallback{"circle-dashed"};

// Returns a reference into the static table or to the static fallback, both of which outlive any
// caller. The match is exact and case-sensitive, so "Clock" gets the fallback.
const Drawing& drawingFor(const QString& name) {
    const auto found = table().constFind(name);
    return found == table().constEnd() ? fallback : *found;
}

// For "clock" this gives ":/icons/clock.svg"; the leading colon makes Qt read from the resources
// built into the program.
QString path(const Drawing& drawing) {
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(drawing.file));
}

// Reads each file once. A file that cannot be opened is remembered as an empty array and not tried
// again. The returned array is a copy that shares its data until changed, so draw() can edit its
// own without touching the stored source.
QByteArray svgSource(const Drawing& drawing) {
    static QHash<QString, QByteArray> sources;
    const QString file = path(drawing);
    auto found = sources.find(file);
    if (found == sources.end()) {
        QFile svg(file);
        found = sources.insert(file, svg.open(QIODevice::ReadOnly) ? svg.readAll() : QByteArray());
    }
    return *found;
}

QPixmap draw(const QString& name, int pixels, const QColor& tint, qreal ratio) {
    const Drawing& drawing = drawingFor(name);
    // Everything up to painter.end() is measured in device pixels: 16 logical pixels at a ratio of
    // 1.5 make a 24-pixel image. The minimum of 1 keeps a size of 0 from making a null pixmap,
    // which cannot be painted on.
    const int device = qMax(1, qRound(pixels * ratio));
    QPixmap image(device, device);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, device, device);
    if (drawing.filled) {
        QColor disc = tint;
        // Scales the tint's own alpha, so the disc fades along with the symbol: a tint at 0.45
        // gives a disc at about 0.1.
        disc.setAlphaF(tint.alphaF() * 0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(
            square.adjusted(device * 0.06, device * 0.06, -device * 0.06, -device * 0.06));
    }
    QByteArray svg = svgSource(drawing);
    // The colour is written without its alpha, which the painter's opacity adds when the SVG is
    // rendered. Only this copy changes; the stored source keeps "currentColor" for the next tint.
    svg.replace("currentColor", tint.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    painter.setOpacity(tint.alphaF());
    renderer.render(&painter, square);
    if (drawing.badge) {
        // The badge's brush already carries the tint's alpha. Left at the SVG's opacity, the dot
        // would be faded twice, a tint of 0.45 showing at about 0.2.
        painter.setOpacity(1);
        const double size = device * 0.36;
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        // Flush with the top right corner and 36% of the side: in a 50-pixel image, an 18-pixel
        // dot starting at x = 32.
        painter.drawEllipse(QRectF(device - size, 0, size, size));
    }
    painter.end();
    // Set after painting, because a painter on a pixmap with a ratio works in logical pixels and
    // would scale the device-pixel coordinates used above a second time.
    image.setDevicePixelRatio(ratio);
    return image;
}

// Redraws the symbol at each size and state it is asked for, in the one tint it was made with.
class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, QColor tint)
        : m_name(std::move(name))
        , m_tint(tint) {}

    // Draws the largest square that fits, centred: a 20 by 16 rectangle gets a 16-pixel symbol
    // moved 2 pixels to the right. Only the disabled mode changes the look; the other modes and
    // the on/off state draw the same picture.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The ratio comes from the device being painted on, so one icon is sharp on screens of
        // different scale.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const int side = qMin(rect.width(), rect.height());
        QColor tint = m_tint;
        if (mode == QIcon::Disabled)
            tint.setAlphaF(tint.alphaF() * 0.45f);
        const QPixmap symbol = Symbols::pixmap(m_name, side, tint, ratio);
        painter->drawPixmap(
            QPoint(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2),
            symbol);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        // A new pixmap's content is undefined until filled, and the symbol leaves much of its
        // square uncovered.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return image;
    }

    // QIcon calls this when a shared icon has to become separate. The copy belongs to the new
    // icon, and name and tint are all it needs.
    QIconEngine* clone() const override { return new SymbolEngine(m_name, m_tint); }

private:
    QString m_name;
    QColor m_tint;
};

} // namespace

// An unknown name gives the fallback's file, so the result alone does not tell whether the name
// exists; isKnown() does.
QString Symbols::resourceFor(const QString& name) {
    return path(drawingFor(name));
}

bool Symbols::isKnown(const QString& name) {
    return table().contains(name);
}

// The keys come in hash order, which is arbitrary: sort them before showing them or comparing
// lists.
QStringList Symbols::names() {
    return table().keys();
}

QPixmap Symbols::pixmap(const QString& name, int pixels, const QColor& tint,
                        qreal devicePixelRatio) {
    // The prefix keeps these entries apart from others in the application-wide cache. The colour
    // includes its alpha, since a disabled icon's tint differs from the normal one in nothing
    // else. Size and ratio are both needed: 32 at 1 and 16 at 2 have equally many pixels but
    // different logical sizes.
    const QString key = QStringLiteral("vok-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(pixels)
                            .arg(tint.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    cached = draw(name, pixels, tint, devicePixelRatio);
    // The cache may refuse or later drop a pixmap. The one just drawn is returned either way, and
    // a dropped one is drawn again on the next request.
    QPixmapCache::insert(key, cached);
    return cached;
}

QIcon Symbols::icon(const QString& name, const QColor& tint) {
    // QIcon takes ownership of the engine. Nothing is drawn until the icon is painted or asked for
    // a pixmap.
    return QIcon(new SymbolEngine(name, tint));
}

} // namespace vok
