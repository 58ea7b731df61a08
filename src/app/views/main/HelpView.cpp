/*
 * Shows the help as a searchable column of cards that open to their answers, and scrolls to a
 * topic the model asks for. The query and the set of open topics are the state; rebuild() makes
 * the cards anew from both, while toggle() changes one card in place. A request from the model is
 * served at once when the screen is visible, otherwise by the next show event. Because the new
 * cards are laid out later, the topic to scroll to is remembered and sought again at each change
 * of the scroll range, until stopFollowing() forgets it.
 */
#include "app/views/main/HelpView.h"

#include "app/model/AppModel.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SearchField.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/TextLines.h"
#include "model/HelpBook.h"
#include "support/TextFolding.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// The question row: clickable across its whole rectangle, drawn by its children.
class RowButton : public QAbstractButton {
public:
    RowButton() {
        setCursor(Qt::PointingHandCursor);
        // A click leaves the focus where it was; the row takes it by Tab, so the ring stays a sign
        // for the keyboard.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The row is as large as the layout of its children asks; before it has a layout, the invalid
    // size states no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // Only a focus ring, for the keyboard: the children draw the row.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusMark(painter, QRectF(rect()), 6);
    }
};

// A section's heading: small capitals with a little air between the letters.
QLabel* sectionTitle(const QString& title) {
    QFont font = uiFont(12, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return plainLabel(title.toUpper(), font, &Palette::secondary, QStringLiteral("sectionTitle"));
}

// The page, which takes the focus so that the keys scroll it, and shows that it has it: the
// ring is drawn over the page, which would cover one drawn under it.
class HelpScroll final : public QScrollArea {
public:
    HelpScroll()
        : m_ring(new QWidget(this)) {
        // The ring covers the whole page, so without this it would catch the clicks and wheel
        // turns meant for the cards below.
        m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The ring is a plain widget with no painting of its own; eventFilter() draws it when its
        // paint event arrives.
        m_ring->installEventFilter(this);
        hideFromReaders(m_ring);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QScrollArea::focusInEvent(event);
        // Whether the ring is drawn depends on the focus of the scroll area, so the ring, a
        // separate widget, needs its own repaint here and when the focus leaves.
        m_ring->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollArea::focusOutEvent(event);
        m_ring->update();
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // The ring is a child of the scroll area, not of the viewport, so it stays put while the
        // page scrolls, but no layout sizes it.
        m_ring->setGeometry(rect());
        m_ring->raise();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_ring && event->type() == QEvent::Paint && hasFocus()) {
            QPainter painter(m_ring);
            paintFocusMark(painter, QRectF(m_ring->rect()).adjusted(2, 2, -2, -2), 8);
            return true;
        }
        // QScrollArea watches its page widget through this same filter to keep the scroll bars
        // right, so what is not the ring's painting must go on to it.
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QWidget* m_ring;
};

} // namespace

// --- HelpCard ---

HelpCard::HelpCard(AppModel& model, const HelpTopic& topic, bool expanded, QWidget* parent)
    : GlassCard(14, parent)
    , m_model(model)
    , m_topic(topic)
    , m_row(new RowButton)
    , m_chevron(new SymbolView(QStringLiteral("chevron.right"), 13, &Palette::secondary)) {
    setObjectName(QStringLiteral("helpCard"));
    setProperty("topicId", topic.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    m_row->setObjectName(QStringLiteral("cardRow"));
    // The button has no text of its own, the question being a label inside it, so a reader needs
    // the name given here.
    m_row->setAccessibleName(topic.question);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel* question =
        wrappingLabel(topic.question, uiFont(14, QFont::Medium), {}, QStringLiteral("question"));
    // The label lies over the button; letting the mouse through makes a click on the words press
    // the row.
    question->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(question, 1);
    row->addSpacing(8);
    m_chevron->setObjectName(QStringLiteral("chevron"));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // On the first line of the question, as a baseline-aligned row puts it.
    row->addWidget(m_chevron, 0, Qt::AlignTop);
    m_chevron->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_row);
    // A click only reports itself. The card stays as it is until its host calls setExpanded(),
    // since during a search a click must not close it.
    connect(m_row, &QAbstractButton::clicked, this, &HelpCard::toggled);
    // Comes last, because an open card adds its answer to the layout installed above and sets the
    // symbol of the chevron.
    setExpanded(expanded);
}

// The answer is built the first time the card opens and afterwards only hidden or shown, so a card
// never opened builds none. Emits no toggled signal, so the host can call it while handling one.
void HelpCard::setExpanded(bool expanded) {
    m_expanded = expanded;
    setExpandedForReaders(m_row, expanded);
    static_cast<SymbolView*>(m_chevron)->setSymbol(expanded ? QStringLiteral("chevron.down")
                                                            : QStringLiteral("chevron.right"));
    if (expanded && !m_answer) {
        m_answer = new HelpAnswer(m_model, m_topic, 13, true);
        m_answer->setObjectName(QStringLiteral("answer"));
        layout()->addWidget(m_answer);
    }
    if (m_answer)
        m_answer->setVisible(expanded);
}

// --- HelpView ---

HelpView::HelpView(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_scroll(new HelpScroll)
    , m_content(new QWidget)
    , m_list(new QVBoxLayout)
    , m_closing(wrappingLabel(closingText(model.currentVersion()), uiFont(12), &Palette::tertiary,
                              QStringLiteral("closing")))
    , m_scrollAnimation(new QPropertyAnimation(this))
    , m_answerNote(new ReaderNote(this)) {
    setObjectName(QStringLiteral("helpScreen"));
    setSubtitle(QStringLiteral("What people ask most"));

    // The search field.
    auto* box = new SearchField(
        {.placeholder = QStringLiteral("Search: offline, NAS, invite, idle, numbers…"),
         .accessibleName = QStringLiteral("Search the help"),
         .height = 38,
         .spacing = 8});
    box->setObjectName(QStringLiteral("search"));
    m_field = box->field();
    m_clear = box->clearButton();

    // One column, at most 760 wide, centred in the scroll area.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("helpColumn"));
    column->setMaximumWidth(760);
    auto* regions = new QVBoxLayout(column);
    regions->setContentsMargins(20, 20, 20, 20);
    regions->setSpacing(18);
    regions->addWidget(box);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(18);
    regions->addLayout(m_list);
    m_closing->setContentsMargins(0, 4, 0, 0);
    regions->addWidget(m_closing);
    regions->addStretch(1);

    m_content->setObjectName(QStringLiteral("helpContent"));
    auto* centring = new QHBoxLayout(m_content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    // The column takes the width up to its maximum, the margins what is left, evenly.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretches of 1, 1000 and 1, a content width of 1200 gives the column its 760 and each
    // side 220; at 700 the column takes nearly everything.
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("helpScroll"));
    // It takes the focus, so that the keys scroll the page: a reader names it.
    m_scroll->setAccessibleName(QStringLiteral("Help"));
    m_scroll->setWidget(m_content);
    // The content follows the width of the viewport, so questions wrap anew instead of running out
    // sideways, where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setSingleStep(24);
    m_scrollAnimation->setObjectName(QStringLiteral("scrollAnimation"));
    m_scrollAnimation->setTargetObject(m_scroll->verticalScrollBar());
    m_scrollAnimation->setPropertyName("value");
    m_scrollAnimation->setDuration(Motion::standard().milliseconds);
    m_scrollAnimation->setEasingCurve(Motion::standard().curve);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The range changes as the rebuilt cards get their heights; each change is a new chance to
    // reach the requested topic.
    connect(bar, &QScrollBar::rangeChanged, this, &HelpView::followScrollTarget);
    // Taking hold of the slider ends both the following and the running animation, which would
    // otherwise pull the bar away from the hand.
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        stopFollowing();
        m_scrollAnimation->stop();
    });
    m_scroll->viewport()->installEventFilter(this);

    // textEdited fires for typing but not for setText() or clear(), so the field can be written
    // from code without coming back here.
    connect(m_field, &QLineEdit::textEdited, this, &HelpView::setQuery);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { setQuery(QString()); });
    connect(&m_model, &AppModel::helpTopicChanged, this, [this] {
        // Before the screen is in view, showing it serves the request.
        if (isVisible())
            serveRequest(true);
    });
    rebuild();
}

HelpView::~HelpView() = default;

// An empty result is tested before a blank query, so browsing depends on the search returning
// topics for blanks. A query of two spaces that finds topics gives browse, not results.
HelpView::Listing HelpView::listing(const QString& query) {
    Listing result;
    result.results = HelpBook::search(query, HelpBook::all());
    if (result.results.empty())
        result.state = State::nothingFound;
    else if (trimmedBlanks(query).isEmpty())
        result.state = State::browse;
    else
        result.state = State::results;
    return result;
}

QString HelpView::answersTitle(qsizetype count) {
    return QStringLiteral("%1 %2").arg(
        QString::number(count), count == 1 ? QStringLiteral("answer") : QStringLiteral("answers"));
}

QString HelpView::nothingFoundText(const QString& query) {
    return QStringLiteral("Nothing here answers “%1”.").arg(query);
}

QString HelpView::closingText(const QString& version) {
    return QStringLiteral("Vok ") + version +
           QStringLiteral(". Everything here works without an internet connection, and so does "
                          "Vok.");
}

// Returns the first match in the order the cards were built, or null. The pointer holds only until
// the next rebuild(), which deletes the cards.
HelpCard* HelpView::card(const QString& topicId) const {
    for (HelpCard* card : m_cards)
        if (card->topic().id == topicId)
            return card;
    return nullptr;
}

// Measured in the content widget, which is what scrolls, so the result can serve directly as a
// scroll bar value. -1 means the topic has no card in the present list.
int HelpView::cardTop(const QString& topicId) const {
    HelpCard* found = card(topicId);
    return found ? found->mapTo(m_content, QPoint(0, 0)).y() : -1;
}

void HelpView::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    stopFollowing();
    // While the person types, the field already holds the query; setting it again would throw the
    // cursor to the end.
    if (m_field->text() != query)
        m_field->setText(query);
    // As typed: blanks alone still offer to clear.
    m_clear->setVisible(!query.isEmpty());
    rebuild();
}

void HelpView::rebuild() {
    // The cards die with their sections just below, so the pointers to them go first.
    m_cards.clear();
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // takeAt() hands over the item but deletes nothing, so both widget and item are deleted
        // here. This happens at once, not on a later turn of the event loop, so a card's own
        // toggled signal must not lead here; toggle() updates the card instead.
        delete item->widget();
        delete item;
    }
    const Listing shown = listing(m_query);
    const bool searching = !trimmedBlanks(m_query).isEmpty();
    const auto section = [this, searching](const QString& title,
                                           const std::vector<HelpTopic>& topics) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("section"));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(sectionTitle(title));
        for (const HelpTopic& topic : topics) {
            // During a search each card starts open, whatever the set says; the set itself is left
            // untouched, so clearing the search brings back what was open before.
            auto* card = new HelpCard(m_model, topic, searching || m_open.contains(topic.id));
            // The id is copied into the handler, because the topics live in lists that are gone
            // once rebuild() returns.
            connect(card, &HelpCard::toggled, this, [this, id = topic.id] { toggle(id); });
            m_cards.push_back(card);
            column->addWidget(card);
        }
        m_list->addWidget(block);
    };

    switch (shown.state) {
    case State::browse:
        section(QStringLiteral("How do I…"), HelpBook::quickTips());
        for (HelpTopic::Group group : HelpTopic::Group::allCases()) {
            const std::vector<HelpTopic> answers = HelpBook::topics(group);
            // A group without topics gets no heading.
            if (!answers.empty())
                section(group.title(), answers);
        }
        break;
    case State::results:
        section(answersTitle(qsizetype(shown.results.size())), shown.results);
        break;
    case State::nothingFound: {
        auto* card = new GlassCard(14);
        card->setObjectName(QStringLiteral("nothingFound"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(6);
        column->addWidget(wrappingLabel(nothingFoundText(m_query), uiFont(14, QFont::Medium), {},
                                        QStringLiteral("nothingTitle")));
        column->addWidget(wrappingLabel(
            QStringLiteral(
                "Try another word, or write to the person who set Vok up for your studio."),
            uiFont(13), &Palette::secondary, QStringLiteral("nothingDetail")));
        m_list->addWidget(card);
        break;
    }
    }
}

// The set is changed first, then the card made to match. With a search typed, a click on a topic
// outside the set adds it and the card stays open; once the search is cleared, the topic is open
// in the full list.
void HelpView::toggle(const QString& topicId) {
    stopFollowing();
    if (m_open.contains(topicId))
        m_open.remove(topicId);
    else
        m_open.insert(topicId);
    // While a search is typed every card stays open; the set shows once it is cleared.
    HelpCard* found = card(topicId);
    if (!found)
        return;
    // Read before setExpanded() changes it. During a search the card is open already, so a click
    // there reads nothing out.
    const bool opens = !found->isExpanded();
    found->setExpanded(!trimmedBlanks(m_query).isEmpty() || m_open.contains(topicId));
    // The answer is read out as it opens under the question the focus stays on.
    if (opens && found->isExpanded())
        m_answerNote->say(HelpAnswer::spokenText(found->topic().answer));
}

// Serves a request made while the screen was hidden, jumping to the topic without animation.
void HelpView::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    serveRequest(false);
}

void HelpView::serveRequest(bool whileShown) {
    const std::optional<QString> requested = m_model.helpTopic();
    if (!requested)
        return;
    const QString id = *requested;
    // A request made while the screen is shown also clears the search, so the card is there.
    if (whileShown) {
        // Cleared directly and not through setQuery(), so that the list is rebuilt once, below,
        // with the new open set.
        m_query.clear();
        m_field->clear();
        m_clear->hide();
    }
    // Replaces the set, so the requested topic is the only one left open. It must precede
    // rebuild(), which reads it, and the scroll needs the card that rebuild() makes.
    m_open = {id};
    rebuild();
    scrollTo(id, whileShown);
    // Without this the next show event would serve the same topic again. If the change is
    // signalled back, serveRequest() finds no request and returns.
    m_model.setHelpTopic(std::nullopt);
}

void HelpView::scrollTo(const QString& topicId, bool animated) {
    // The list was just rebuilt and lays itself out over the next turns of the event loop: the
    // scroll follows each new range until the person scrolls or the list changes otherwise.
    m_scrollTarget = topicId;
    m_scrollAnimated = animated;
    // Ends an earlier run, so that followScrollTarget() starts afresh from the present position
    // instead of bending the old movement.
    m_scrollAnimation->stop();
    followScrollTarget();
}

// Runs once for a new target and again at each change of the range. The target stays set after
// arrival, so a later change of range scrolls to it again until stopFollowing() is called.
void HelpView::followScrollTarget() {
    if (m_scrollTarget.isEmpty())
        return;
    // Lays the content out now, so that the card's position is the new one and not one left from
    // before the rebuild.
    m_content->layout()->activate();
    const int top = cardTop(m_scrollTarget);
    if (top < 0)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The range may still be too short. With a card at 1200 and a maximum of 900 the bar goes to
    // 900; when the maximum grows to 1500, the next call aims at 1200.
    const int target = std::clamp(top, bar->minimum(), bar->maximum());
    if (!m_scrollAnimated || !movesOnScreen(this)) {
        m_scrollAnimation->stop();
        bar->setValue(target);
    } else if (m_scrollAnimation->state() == QAbstractAnimation::Running) {
        // A running animation is only given a new end, so a range that grows in several steps
        // makes one movement and not a series of restarts.
        m_scrollAnimation->setEndValue(target);
    } else if (bar->value() != target) {
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(target);
        m_scrollAnimation->start();
    }
}

void HelpView::stopFollowing() {
    // An empty id means nothing is followed. An animation under way still runs to its end; the
    // wheel and slider handlers stop it themselves.
    m_scrollTarget.clear();
}

bool HelpView::eventFilter(QObject* watched, QEvent* event) {
    // A person scrolling takes over from a requested topic.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        stopFollowing();
        m_scrollAnimation->stop();
    }
    // The wheel event is passed on, so the turn that ends the following also scrolls the page.
    return Screen::eventFilter(watched, event);
}

} // namespace vok
