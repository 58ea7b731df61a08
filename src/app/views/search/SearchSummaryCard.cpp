/*
 * Builds and updates the card that sums up a search. The constructor lays out a headline, an
 * older-matches row with a link, and a block of client rows, the last two hidden at first. show()
 * fills the headline and rebuilds the client rows when their list differs from m_shownClients;
 * showOlder() handles the older row on its own, so the two can be called in either order. A click
 * on the link is passed on as searchAllTimeRequested.
 */
#include "app/views/search/SearchSummaryCard.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/search/SearchTexts.h"
#include "model/DurationText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// The label has no parent yet; the layout it is added to gives it one. An unset ink leaves the
// label's colour alone.
QLabel* label(const QFont& font, Tint ink, const char* name) {
    auto* text = new QLabel;
    text->setObjectName(QLatin1String(name));
    // Client names end up in these labels, and plain text keeps a name such as "<b>A</b>" from
    // being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setFont(font);
    if (ink.isSet())
        setInk(text, ink);
    return text;
}

// A button that reads as a link: accent-coloured text, underlined under the pointer.
class LinkButton : public QAbstractButton {
public:
    explicit LinkButton(const QString& text) {
        setText(text);
        setFont(uiFont(12));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Hover tracking repaints the button as the pointer enters and leaves; without it the
        // underline in paintEvent could lag behind.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont face = font();
        // Keyboard focus underlines the text as well, which is the focus mark here since no frame
        // is drawn.
        face.setUnderline(underMouse() || hasFocus());
        painter.setFont(face);
        painter.setPen(isDown() ? Palette::faded(Palette::action(), 0.7) : Palette::action());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// The initialisers run in the order the header declares the members, so m_clients must stay
// declared before m_clientRows, whose layout is installed on it. The widgets made here without a
// parent are adopted when they join the column.
SearchSummaryCard::SearchSummaryCard(QWidget* parent)
    : GlassCard(16, parent)
    , m_total(label(digitsFont(28, QFont::Light), {}, "searchTotal"))
    , m_sessionCount(label(uiFont(13), &Palette::secondary, "sessionCount"))
    , m_older(new QWidget)
    , m_olderText(label(uiFont(12), &Palette::secondary, "olderMatches"))
    , m_allTime(new LinkButton(QStringLiteral("Search all time")))
    , m_clientDivider(new Divider)
    , m_clients(new QWidget)
    , m_clientRows(new QVBoxLayout(m_clients)) {
    setObjectName(QStringLiteral("summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(6);
    // Bottoms aligned, the small line raised by the difference in descent: one baseline.
    headline->addWidget(m_total, 0, Qt::AlignBottom);
    headline->addWidget(m_sessionCount, 0, Qt::AlignBottom);
    // With descents of 8 and 4 pixels, for instance, the small label gets a bottom margin of 4.
    // The lower bound of 0 covers a small font with the deeper descent.
    m_sessionCount->setContentsMargins(
        0, 0, 0,
        std::max(0, QFontMetrics(m_total->font()).descent() -
                        QFontMetrics(m_sessionCount->font()).descent()));
    headline->addStretch(1);
    column->addLayout(headline);

    m_older->setObjectName(QStringLiteral("olderRow"));
    auto* older = new QHBoxLayout(m_older);
    older->setContentsMargins(0, 0, 0, 0);
    older->setSpacing(6);
    older->addWidget(
        new SymbolView(QStringLiteral("clock.arrow.circlepath"), 12, &Palette::secondary));
    older->addWidget(m_olderText);
    m_allTime->setObjectName(QStringLiteral("searchAllTimeButton"));
    connect(m_allTime, &QAbstractButton::clicked, this, &SearchSummaryCard::searchAllTimeRequested);
    older->addWidget(m_allTime);
    older->addStretch(1);
    // An explicit hide keeps the row out of sight when the card itself is shown, until showOlder
    // asks for it.
    m_older->hide();
    column->addWidget(m_older);

    column->addWidget(m_clientDivider);
    m_clients->setObjectName(QStringLiteral("clientRows"));
    m_clientRows->setContentsMargins(0, 0, 0, 0);
    m_clientRows->setSpacing(5);
    column->addWidget(m_clients);
    m_clientDivider->hide();
    m_clients->hide();
}

// This name hides QWidget's show() without arguments for callers that hold a SearchSummaryCard.
void SearchSummaryCard::show(double total, qsizetype sessions,
                             const QList<AppModel::ClientTotal>& clients) {
    m_total->setText(coarseString(total));
    m_sessionCount->setText(SearchTexts::sessionCount(sessions, clients.size()));
    const bool rows = SearchTexts::showsClientRows(clients.size());
    m_clientDivider->setVisible(rows);
    m_clients->setVisible(rows);
    if (!rows) {
        // The old row widgets stay in the hidden block. Forgetting their list makes the next
        // visible one, which has at least two clients, differ from it and be rebuilt.
        m_shownClients.clear();
        return;
    }
    // The headline is already up to date here; equal client totals need no new widgets, which
    // spares a rebuild on repeated calls.
    if (clients == m_shownClients)
        return;
    m_shownClients = clients;
    // takeAt hands over the layout item, and deleting that item does not delete its widget. The
    // widget goes first because it is reached through the item.
    while (QLayoutItem* item = m_clientRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AppModel::ClientTotal& client : clients) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("clientRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        QLabel* name = label(uiFont(13, QFont::Medium), {}, "clientName");
        name->setText(client.name);
        QLabel* projects = label(uiFont(12), &Palette::tertiary, "clientProjects");
        projects->setText(SearchTexts::counted(client.projects, QStringLiteral("project"),
                                               QStringLiteral("projects")));
        QLabel* sum = label(digitsFont(13), {}, "clientTotal");
        sum->setText(coarseString(client.total));
        line->addWidget(name);
        line->addWidget(projects);
        line->addStretch(1);
        line->addWidget(sum);
        m_clientRows->addWidget(row);
    }
}

void SearchSummaryCard::showOlder(bool hasOlder, SearchRange range) {
    // An unbounded range has nothing before it, so the row stays hidden there even if hasOlder is
    // still true from a narrower range.
    const bool shown = hasOlder && range != SearchRange::all;
    if (shown)
        m_olderText->setText(SearchTexts::olderMatches(range));
    m_older->setVisible(shown);
}

} // namespace vok
