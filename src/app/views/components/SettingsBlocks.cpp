/*
 * Builds the labelled blocks of settings pages and list screens from plain-text labels, layouts
 * and a few widgets that paint themselves. Constructors assemble each layout, and the helper
 * text() gives labels their font, ink and object name. Those names are also lookup keys:
 * SettingsFact later finds its own label and symbol by them, so renaming one breaks the lookup.
 * Blocks that read as one unit hide their visible parts from screen readers and carry one combined
 * name instead, which has to change together with the visible text.
 */
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Accessibility.h"

#include "app/views/components/HelpLink.h"
#include "app/views/components/Palette.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace vok {

namespace {

// The label has no parent yet; the layout it is added to hands it to the block that owns the
// layout.
QLabel* text(const QString& content, double size, QFont::Weight weight, Tint ink,
             const char* objectName, bool wraps = false) {
    auto* label = new QLabel(content);
    label->setObjectName(QLatin1String(objectName));
    // QLabel would otherwise guess at rich text, and a value holding angle brackets could lose
    // them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(size, weight));
    label->setWordWrap(wraps);
    if (ink.isSet())
        setInk(label, ink);
    return label;
}

} // namespace

// --- SettingsHeader ---

SettingsHeader::SettingsHeader(const QString& title, const QString& lede, QWidget* parent)
    : QWidget(parent)
    , m_title(text(title, 22, QFont::DemiBold, {}, "title"))
    , m_titleRow(new QHBoxLayout) {
    setObjectName(QStringLiteral("settingsHeader"));
    auto* column = new QVBoxLayout(this);
    // A page title above the cards rather than a row inside one.
    column->setContentsMargins(0, 2, 0, 8);
    column->setSpacing(4);
    m_titleRow->setSpacing(10);
    m_titleRow->addWidget(m_title, 0, Qt::AlignBottom);
    m_titleRow->addStretch(1);
    column->addLayout(m_titleRow);
    column->addWidget(text(lede, 13.5, QFont::Normal, &Palette::secondary, "lede", true));
}

// Can be called again for another topic: the old link is deleted first, which also takes it out of
// the row.
void SettingsHeader::setHelp(AppModel& model, const QString& topicId) {
    delete m_helpLink;
    m_helpLink = new HelpLink(model, topicId);
    // Owned by the header even when it stays out of the row.
    m_helpLink->setParent(this);
    if (!m_helpLink->hasTopic())
        return; // hidden: takes no room in the row
    // The link sits on the title's baseline.
    const int below = QFontMetrics(m_title->font()).descent() -
                      QFontMetrics(m_helpLink->button()->font()).descent() - 1;
    // Both are bottom-aligned, but the larger title font usually has the deeper descent, so the
    // difference lifts the link: descents of 6 and 3 give 6 - 3 - 1 = 2 pixels. A negative
    // difference counts as no margin.
    m_helpLink->setContentsMargins(0, 0, 0, qMax(0, below));
    // Index 1 lies between the title and the stretch, so the link stays next to the title.
    m_titleRow->insertWidget(1, m_helpLink, 0, Qt::AlignBottom);
}

// --- CardTitle and Hint ---

CardTitle::CardTitle(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setObjectName(QStringLiteral("cardTitle"));
    setTextFormat(Qt::PlainText);
    setFont(uiFont(13, QFont::DemiBold));
}

Hint::Hint(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setObjectName(QStringLiteral("hint"));
    setTextFormat(Qt::PlainText);
    setFont(uiFont(12.5));
    setWordWrap(true);
    setInk(this, &Palette::secondary);
}

// --- SettingsFact ---

// The value, cut in the middle when the line is too short for it.
class SettingsFact::Value final : public QWidget {
public:
    Value(const QString& text, Tint tint)
        : m_text(text)
        , m_tint(tint) {
        setObjectName(QStringLiteral("value"));
        setFont(digitsFont(14.5));
        // Preferred lets the layout squeeze the value below its hint, down to minimumSizeHint(),
        // when the line is short; the height stays that of one line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    Tint tint() const { return m_tint; }
    // The hint depends on the text, so the layout has to ask again. The tooltip is worked out here
    // too, because a text that leaves the width unchanged brings no resize event.
    void setText(const QString& text) {
        m_text = text;
        updateGeometry();
        update();
        showWholeOnHover();
    }
    // Cuts the text to the present width, or returns it unchanged when it fits. Painting, the
    // tooltip and SettingsFact::shownValue() all use this, so they agree on what is visible.
    QString shown() const {
        return QFontMetrics(font()).elidedText(m_text, Qt::ElideMiddle, width());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The spare pixel keeps a value laid out at exactly this width from being cut.
        return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
    }
    QSize minimumSizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("M…M")), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_tint.resolve(Palette::secondary()));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown());
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        showWholeOnHover();
    }

private:
    // A value cut short shows whole in its tooltip.
    void showWholeOnHover() { setToolTip(shown() == m_text ? QString() : m_text); }

    QString m_text;
    Tint m_tint;
};

SettingsFact::SettingsFact(const QString& label, const QString& value, const QString& symbol,
                           Tint tint, QWidget* parent)
    : QWidget(parent)
    , m_value(new Value(value, tint)) {
    setObjectName(QStringLiteral("settingsFact"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (!symbol.isEmpty()) {
        auto* picture =
            new SymbolView(symbol, 15, tint.isSet() ? tint : Tint(&Palette::secondary), 18);
        picture->setObjectName(QStringLiteral("symbol"));
        row->addWidget(picture, 0, Qt::AlignVCenter);
    }
    // Read as one line: the fact's name holds label and value.
    QLabel* shownLabel = text(label, 14.5, QFont::Normal, {}, "label");
    hideFromReaders(shownLabel);
    hideFromReaders(m_value);
    row->addWidget(shownLabel, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    // Takes the spare width, which pushes the value to the right edge.
    row->addStretch(1);
    // The value takes its whole width when the line has it, and gives way only when not.
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    // Label "Folders" and value "12" read as "Folders, 12". Passing both to one arg() call keeps a
    // "%2" inside the label from being replaced by the value.
    setAccessibleName(QStringLiteral("%1, %2").arg(label, value));
}

// Updates every place that holds the value. m_value gets it even while hidden, since value() reads
// it from there.
void SettingsFact::setValue(const QString& value) {
    m_value->setText(value);
    if (m_whole)
        m_whole->setText(value);
    const auto* label = findChild<QLabel*>(QStringLiteral("label"));
    setSpokenName(this, QStringLiteral("%1, %2").arg(label ? label->text() : QString(), value));
}

QString SettingsFact::value() const {
    return m_value->text();
}

QString SettingsFact::shownValue() const {
    return m_whole ? m_whole->text() : m_value->shown();
}

// A one-way switch: a second call returns at once, and later setValue() calls reach the wrapped
// label through m_whole.
void SettingsFact::showValueWhole() {
    if (m_whole)
        return;
    m_whole = text(m_value->text(), 13, QFont::Normal, m_value->tint(), "wholeValue", true);
    hideFromReaders(m_whole);
    m_value->hide();
    // Under the label, where the symbol column ends.
    const auto* symbol = findChild<QWidget*>(QStringLiteral("symbol"));
    // The 10 repeats the row's spacing, so the wrapped text starts where the label does: a symbol
    // hint 18 wide gives an indent of 28. The hint is used because the block may not be laid out
    // yet.
    m_whole->setContentsMargins(symbol ? symbol->sizeHint().width() + 10 : 0, 0, 0, 0);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_whole);
}

// --- SettingsRow ---

SettingsRow::SettingsRow(const QString& label, QWidget* control, const QString& detail,
                         QWidget* parent)
    : QWidget(parent)
    , m_control(control) {
    setObjectName(QStringLiteral("settingsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = text(label, 14.5, QFont::Normal, {}, "label");
    // A combo box is read by its value alone: the label reaches a reader as the buddy.
    title->setBuddy(control);
    texts->addWidget(title);
    if (!detail.isEmpty())
        texts->addWidget(text(detail, 12.5, QFont::Normal, &Palette::secondary, "detail", true));
    row->addLayout(texts, 1);
    row->addSpacing(8);
    // With an explanation the control stays level with the label's top; without, it sits on
    // the label's line.
    row->addWidget(control, 0, detail.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setText(QString());
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
}

// --- Badge ---

Badge::Badge(const QString& text, Tint tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_tint(tint) {
    setObjectName(QStringLiteral("badge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// Shared by sizeHint() and paintEvent(), so the measured width includes the letter spacing that is
// drawn: five letters add 5 × 0.6 = 3 pixels.
QFont Badge::badgeFont() const {
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QSize Badge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // Measures the capitals, as they are what gets painted, with 6 pixels of room at each side and
    // 2 above and below.
    return {metrics.horizontalAdvance(shownText()) + 12, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint.resolve(Palette::secondary());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, Palette::faded(tint, 0.2));
    painter.setFont(badgeFont());
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

// --- ComingLater ---

ComingLater::ComingLater(const QString& title, const QString& detail, const QString& symbol,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("comingLater"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* picture = new SymbolView(symbol, 15, &Palette::secondary, 20);
    picture->setObjectName(QStringLiteral("symbol"));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel* shownTitle = text(title, 14.5, QFont::Medium, {}, "title");
    auto* later = new Badge(QStringLiteral("Later"), &Palette::secondary);
    QLabel* shownDetail = text(detail, 12.5, QFont::Normal, &Palette::secondary, "detail", true);
    heading->addWidget(shownTitle, 0, Qt::AlignVCenter);
    heading->addWidget(later, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    texts->addLayout(heading);
    texts->addWidget(shownDetail);
    row->addLayout(texts, 1);
    // Read as one sentence; the symbol is decoration.
    for (QWidget* part : {static_cast<QWidget*>(shownTitle), static_cast<QWidget*>(later),
                          static_cast<QWidget*>(shownDetail)})
        hideFromReaders(part);
    // The hidden badge is put into words here: "Sync" with the detail "Needs an account." reads
    // "Sync, not built yet. Needs an account."
    setAccessibleName(QStringLiteral("%1, not built yet. %2").arg(title, detail));
}

// --- EmptyNote ---

QString EmptyNote::artFile(const QString& art) {
    // Without this check an empty name would go on to look for ":/art/.svg".
    if (art.isEmpty())
        return {};
    // The order sets the preference: with both files present the SVG is used.
    for (const char* type : {".svg", ".png"}) {
        const QString file = QStringLiteral(":/art/") + art + QLatin1String(type);
        if (QFile::exists(file))
            return file;
    }
    return {};
}

EmptyNote::EmptyNote(const QString& symbol, const QString& title, const QString& detail,
                     const QString& art, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyNote"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 18);
    column->setSpacing(6);
    const QString file = artFile(art);
    // Also false when `art` names a picture the app lacks; the symbol then stands in.
    m_showsArt = !file.isEmpty();
    if (m_showsArt) {
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("art"));
        hideFromReaders(picture);
        const qreal ratio = devicePixelRatioF();
        QPixmap image;
        if (file.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer renderer(file);
            // Fits the drawing into 92 by 92 with its proportions kept: 200 by 100 becomes 92 by
            // 46.
            QSize size = renderer.defaultSize().scaled(92, 92, Qt::KeepAspectRatio);
            image = QPixmap(size * ratio);
            image.fill(Qt::transparent);
            // Ends with this block, before the pixmap is changed and handed to the label.
            QPainter painter(&image);
            renderer.render(&painter);
        } else {
            image = QPixmap(file).scaled(QSize(92, 92) * ratio, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
        }
        // The pixels were made for the screen's ratio; this marks them so. At a ratio of 2, 184
        // pixels show as 92 logical ones.
        image.setDevicePixelRatio(ratio);
        picture->setPixmap(image);
        picture->setContentsMargins(0, 0, 0, 2);
        column->addWidget(picture, 0, Qt::AlignHCenter);
    } else {
        auto* picture = new SymbolView(symbol, 26, &Palette::tertiary);
        picture->setObjectName(QStringLiteral("symbol"));
        column->addWidget(picture, 0, Qt::AlignHCenter);
    }
    auto* heading = text(title, 14.5, QFont::Medium, &Palette::secondary, "title", true);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    if (!detail.isEmpty()) {
        auto* line = text(detail, 12.5, QFont::Normal, &Palette::tertiary, "detail", true);
        line->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
    }
}

} // namespace vok
