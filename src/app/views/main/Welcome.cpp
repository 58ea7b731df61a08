/*
 * Walks a new user through a few pages and completes setup at the end. The constructor builds the
 * pages once into a stacked layout, above a footer of buttons and dots. After that setStep makes
 * the moves between pages and derives picture, button texts, visibility and focus from m_step. The
 * name page writes to the model's settings and reads back from there, so the settings hold the
 * name and the field shows it. Skip, the last Continue and the studio button all end in finish.
 */
#include "app/views/main/Welcome.h"

#include "AdministrationRegistry.h"
#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/TextLines.h"
#include "app/views/files/FileTexts.h"
#include "model/HotKey.h"
#include "support/TextFolding.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vok {

namespace {

// A flat text button that still shows when it has the keyboard's focus.
class WelcomeTextButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPushButton::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            paintFocusMark(painter, QRectF(rect()), 6);
        }
    }
};

// The column with the step's picture on the ground of a field, white in the light appearance
// and dark in the dark one, a hairline at its edge.
class ArtColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(Palette::separator());
        // QRect's right edge is the last pixel inside it, so in a column 196 wide the line falls
        // at x = 195 and is not cut off.
        painter.drawLine(rect().topRight(), rect().bottomRight());
    }
};

// The name field's frame: the ground of a field, edged by a line of the text colour at 22 %,
// in either appearance.
class NameFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::faded(palette().color(QPalette::Text), 0.22), 1));
        painter.setBrush(palette().color(QPalette::Base));
        // A pen one pixel wide is centred on its path. Half a pixel in on each side puts the line
        // wholly inside: at a width of 360 the path runs from 0.5 to 359.5, and the stroke ends at
        // 0 and 360.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// The step dots; the current one in the accent colour.
class StepDots : public QWidget {
public:
    // Holds a reference to the owner's step, not a copy, so the dots read the current value as
    // they paint. Whoever changes the step has to call update afterwards, as setStep does.
    explicit StepDots(const int& step)
        : m_step(step) {
        // Four dots of 6 and three gaps of 6 make 42. paintEvent places a dot every 12, so the
        // fourth spans 36 to 42 and ends flush. This sum does not read welcomeSteps: a change
        // there has to be made here too.
        setFixedSize(4 * 6 + 3 * 6, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int dot = 0; dot < FileTexts::welcomeSteps; ++dot) {
            painter.setBrush(dot == FileTexts::welcomePanel(m_step) ? Palette::action()
                                                                    : Palette::quaternary());
            painter.drawEllipse(QRectF(dot * 12, 0, 6, 6));
        }
    }

private:
    const int& m_step;
};

// The bar at the foot: a faint fill over the window colour.
class FooterBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::faded(Palette::quaternary(), 0.25));
    }
};

// Returns a row without a parent; the page it is laid out in becomes its owner. The tick is pinned
// to the top so that it stays beside the first line of a text that wraps.
QWidget* bullet(const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SymbolView(QStringLiteral("checkmark"), 12, Tint(Palette::action)), 0,
                      Qt::AlignTop);
    layout->addWidget(wrappingLabel(text, uiFont(14)), 1);
    return row;
}

QWidget* infoRow(const QString& symbol, const QString& title, const QString& detail) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(11);
    layout->addWidget(new SymbolView(symbol, 17, Tint(Palette::action), 24), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(wrappingLabel(title, uiFont(15, QFont::Medium)));
    lines->addWidget(wrappingLabel(detail, uiFont(13), Tint(Palette::secondary)));
    layout->addLayout(lines, 1);
    return row;
}

// A step: its title and lede above its content.
QWidget* panel(const QString& title, const QString& lede, const QList<QWidget*>& content) {
    // Takes over the content widgets, which arrive without a parent. Equal stretches above and
    // below keep the block centred when the stack is taller than the page needs.
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(34, 28, 34, 28);
    outer->addStretch();
    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto* titleLabel = wrappingLabel(title, uiFont(24, QFont::DemiBold));
    titleLabel->setObjectName(QStringLiteral("stepTitle"));
    // Spoken as its step shows, wherever the focus is.
    readAsMessage(titleLabel);
    heading->addWidget(titleLabel);
    auto* ledeLabel = wrappingLabel(lede, uiFont(15), Tint(Palette::secondary));
    // setTrayShown finds the first page's lede by this name, so the two have to change together.
    ledeLabel->setObjectName(QStringLiteral("stepLede"));
    heading->addWidget(ledeLabel);
    outer->addLayout(heading);
    outer->addSpacing(18);
    auto* items = new QVBoxLayout;
    items->setSpacing(11);
    for (QWidget* item : content)
        items->addWidget(item);
    outer->addLayout(items);
    outer->addStretch();
    return page;
}

} // namespace

// The pointers to the picture, the stack and the footer's controls have no initial value, so
// setStep must not run until all of them are made; that is why it comes last. The connected
// lambdas read m_step when clicked, not now.
Welcome::Welcome(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("welcome"));
    setWindowTitle(QStringLiteral("Welcome to Vok"));
    setFixedWidth(660);
    setMinimumHeight(436);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* art = new ArtColumn;
    hideFromReaders(art);
    art->setFixedWidth(196);
    auto* artLayout = new QVBoxLayout(art);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    artLayout->addWidget(m_picture);
    columns->addWidget(art);

    auto* main = new QVBoxLayout;
    main->setSpacing(0);
    m_steps = new QStackedLayout;
    // A page's place in the stack is the panel number that setStep passes to setCurrentIndex, so
    // the pages are added in counting order.
    for (int step = 0; step < FileTexts::welcomeSteps; ++step)
        m_steps->addWidget(makeStep(step));
    main->addLayout(m_steps, 1);

    auto* footer = new FooterBar;
    auto* bar = new QHBoxLayout(footer);
    bar->setContentsMargins(26, 14, 26, 14);
    m_back = new WelcomeTextButton(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setFlat(true);
    m_back->setFont(uiFont(14));
    setInk(m_back, Tint(Palette::secondary));
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(m_step - 1); });
    bar->addWidget(m_back);
    bar->addStretch();
    m_dots = new StepDots(m_step);
    m_dots->setObjectName(QStringLiteral("stepDots"));
    hideFromReaders(m_dots);
    bar->addWidget(m_dots);
    bar->addStretch();
    m_skip = new WelcomeTextButton(QStringLiteral("Skip"));
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_skip->setFlat(true);
    m_skip->setFont(uiFont(14));
    setInk(m_skip, Tint(Palette::secondary));
    connect(m_skip, &QPushButton::clicked, this, &Welcome::finish);
    bar->addWidget(m_skip);
    bar->addSpacing(6);
    m_continue = new GlassButton(QString(), true);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setFont(uiFont(15, QFont::Medium));
    m_continue->setMinimumHeight(32);
    // Panel 3 is the closing page from makeStep's default branch. setStep uses the same 3 for this
    // button's text and for hiding Skip, so adding or moving a page means changing all of them.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (FileTexts::welcomePanel(m_step) == 3)
            finish();
        else
            setStep(m_step + 1);
    });
    bar->addWidget(m_continue);
    main->addWidget(footer);
    columns->addLayout(main, 1);

    // Return goes on, as Continue does; a focused button takes it itself (the keyboard's rules).
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt gives Return and the keypad's Enter separate key codes, hence two shortcuts. Both go
        // through the button's click and so take the same branch as the mouse.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, m_continue, &QAbstractButton::click);
    }
    (new BooksFollower(model, this))->afterSettingsSwitch([this] { refreshName(); });
    setStep(0);
}

// Meant to run once for each panel: the name page stores its widgets in members, and a second run
// would point those at new copies while the old ones stayed in the stack.
QWidget* Welcome::makeStep(int step) {
    switch (step) {
    case 0:
        // The texts start in their tray form; setTrayShown(false) replaces them later. The labels
        // must hold the strings of reachText unaltered, because they are found again by their
        // whole text.
        return panel(
            QStringLiteral("Welcome to Vok"), reachText(true).lede,
            {bullet(reachText(true).first),
             bullet(QStringLiteral("Everything is written to this computer the moment a timer "
                                   "starts, so nothing waits on a network being up.")),
             bullet(QStringLiteral("Vok reaches no server of its own. The only time it talks to "
                                   "the internet is when you press Check now, looking for a new "
                                   "version."))});
    case 1:
        return nameStep();
    case 2: {
        auto* setUp = new GlassButton(QStringLiteral("Set up a studio…"));
        setUp->setFont(uiFont(13));
        setUp->setObjectName(QStringLiteral("setUpStudioButton"));
        connect(setUp, &QPushButton::clicked, this, &Welcome::setUpStudio);
        // The page's vertical layout could stretch the button across its width. In the holder a
        // trailing stretch takes the spare room, so the button keeps its own size at the left.
        auto* holder = new QWidget;
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 4, 0, 0);
        holderLayout->addWidget(setUp);
        holderLayout->addStretch();
        return panel(QStringLiteral("Your hours stay on this computer"),
                     QStringLiteral("You are in a set of books called Local, and Local never "
                                    "touches a shared drive."),
                     {bullet(QStringLiteral("Nothing is uploaded. Nobody else can see it. There "
                                            "is no account.")),
                      bullet(QStringLiteral("To hand hours in to a studio, add a second set of "
                                            "books and point that one at the shared folder. "
                                            "Local stays yours either way.")),
                      holder,
                      wrappingLabel(QStringLiteral("Or skip it. Most people track for a while "
                                                   "first."),
                                    uiFont(13), Tint(Palette::secondary))});
    }
    default:
        return panel(QStringLiteral("That is everything"),
                     QStringLiteral("Two ways to start a timer, and one place for the rest."),
                     {infoRow(QStringLiteral("menubar.arrow.up.rectangle"),
                              reachText(true).wayTitle, reachText(true).wayDetail),
                      infoRow(QStringLiteral("command"), kHotKeyText.toString(),
                              QStringLiteral("Stops the running timer or starts your last "
                                             "project, from anywhere.")),
                      infoRow(QStringLiteral("gearshape"), QStringLiteral("Ctrl+,"),
                              QStringLiteral("Settings, history, projects and Analytics, all in "
                                             "one window."))});
    }
}

QWidget* Welcome::nameStep() {
    auto* fieldFrame = new NameFrame;
    fieldFrame->setObjectName(QStringLiteral("nameFrame"));
    fieldFrame->setFixedHeight(48);
    fieldFrame->setMaximumWidth(360);
    auto* fieldLayout = new QHBoxLayout(fieldFrame);
    fieldLayout->setContentsMargins(14, 0, 14, 0);
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setPlaceholderText(QStringLiteral("Your name"));
    m_nameField->setAccessibleName(m_nameField->placeholderText());
    m_nameField->setFrame(false);
    m_nameField->setFont(uiFont(19));
    // The frame is the field's ground; the text takes the palette's text colour.
    m_nameField->setAutoFillBackground(false);
    QPalette clear = m_nameField->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_nameField->setPalette(clear);
    // textEdited reports the user's typing and stays silent on setText. With textChanged, the
    // setText in refreshName would write to the settings again.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.settings()->setMachineName(text);
        refreshName();
    });
    fieldLayout->addWidget(m_nameField);

    m_suggestions = new QWidget;
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    auto* suggestions = new QHBoxLayout(m_suggestions);
    suggestions->setContentsMargins(0, 0, 0, 0);
    suggestions->setSpacing(8);
    QStringList seen;
    // Repeats are dropped by exact match: Sam, Sam, sam gives two links, Sam and sam.
    for (const QString& suggestion : AppSettings::suggestedMachineNames()) {
        if (seen.contains(suggestion))
            continue;
        seen << suggestion;
        auto* link = new LinkButton(suggestion, 13);
        connect(link, &QAbstractButton::clicked, this, [this, suggestion] {
            m_model.settings()->setMachineName(suggestion);
            refreshName();
        });
        suggestions->addWidget(link);
    }
    suggestions->addStretch();
    m_suggestions->setVisible(!seen.isEmpty());

    m_nameWarning = symbolLine(QStringLiteral("exclamationmark.triangle"),
                               QStringLiteral("Without one, your timesheets are filed under "
                                              "“Onbekend”."),
                               uiFont(13), Tint(Palette::waiting), QStringLiteral("nameWarning"));
    m_nameNote = wrappingLabel(QStringLiteral("You can change this later, and it moves your "
                                              "existing timesheets with it."),
                               uiFont(13), Tint(Palette::secondary));
    m_nameNote->setObjectName(QStringLiteral("nameNote"));
    QWidget* page = panel(QStringLiteral("What should the studio call you?"),
                          QStringLiteral("Recorded on every session you track, and the name your "
                                         "timesheets are filed under."),
                          {fieldFrame, m_suggestions, m_nameWarning, m_nameNote});
    // The first fill has to wait until here, because refreshName touches the warning and the note
    // as well as the field.
    refreshName();
    return page;
}

void Welcome::refreshName() {
    if (!m_nameField)
        return;
    const QString name = m_model.settings()->machineName();
    // Setting the same text again would send the cursor to the end. Someone editing the middle of
    // a name keeps their place as long as the settings hold what was typed.
    if (m_nameField->text() != name)
        m_nameField->setText(name);
    const bool blank = isBlank(name);
    m_nameWarning->setVisible(blank);
    m_nameNote->setVisible(!blank);
}

// Both forms fill the same fields in the same order, as setTrayShown pairs them field by field.
// Keep the texts distinct from one another, since a label is recognised by its text alone.
Welcome::ReachTexts Welcome::reachText(bool trayShown) {
    if (trayShown)
        return {QStringLiteral("Your hours, kept by the clock in the tray."),
                QStringLiteral("Click the clock in the tray, pick a project, and the timer runs."),
                QStringLiteral("The clock in the tray"),
                QStringLiteral("Click it, pick a project, press Start.")};
    return {QStringLiteral("This desktop shows no tray: start Vok from the applications menu "
                           "to open its panel."),
            QStringLiteral("Start Vok again from the applications menu, pick a project, and the "
                           "timer runs."),
            QStringLiteral("Vok in the applications menu"),
            QStringLiteral("Start it again to open its panel, pick a project, press Start.")};
}

// Takes the labels to hold the form not asked for. If they already hold the right one, nothing
// matches and they stay as they are. With false, a label reading “The clock in the tray” becomes
// “Vok in the applications menu”; a later call with true turns it back.
void Welcome::setTrayShown(bool shown) {
    const ReachTexts now = reachText(shown);
    const ReachTexts before = reachText(!shown);
    // The pages made by panel all have a label of this name, so the search is limited to page 0,
    // which has to keep its lede.
    m_steps->widget(0)->findChild<QLabel*>(QStringLiteral("stepLede"))->setText(now.lede);
    // The texts were written with a tray in mind: swap each for its other form.
    const std::pair<QString, QString> swaps[] = {{before.first, now.first},
                                                 {before.wayTitle, now.wayTitle},
                                                 {before.wayDetail, now.wayDetail}};
    for (int i = 0; i < m_steps->count(); ++i)
        for (QLabel* label : m_steps->widget(i)->findChildren<QLabel*>())
            for (const auto& [from, to] : swaps)
                if (label->text() == from)
                    label->setText(to);
}

void Welcome::setStep(int step) {
    // The picture and the panel cross-fade into the next step.
    crossFade(this, Motion::easeInOut(0.15));
    // A step out of range is held at the nearest end: with four steps, -1 becomes 0 and 4 becomes
    // 3. What follows is derived from the held value, not from the argument.
    m_step = qBound(0, step, FileTexts::welcomeSteps - 1);
    const int panelIndex = FileTexts::welcomePanel(m_step);
    // Named for the step before the focus may land on it.
    m_continue->setText(panelIndex < 3 ? QStringLiteral("Continue")
                                       : QStringLiteral("Start tracking"));
    // Space and Return go on through the welcome, never past it by a Skip nobody saw.
    QWidget* focus = panelIndex == 1 ? static_cast<QWidget*>(m_nameField) : m_continue;
    // The focus moves once, never over the controls between: onto a control in view before
    // the page it was on goes, onto a field of the next page once that page shows.
    if (focus->isVisible())
        focus->setFocus();
    m_steps->setCurrentIndex(panelIndex);
    const QString picture = FileTexts::welcomePicture(m_step);
    m_picture->setProperty("picture", picture);
    m_picture->setPixmap(Symbols::pixmap(picture, 112, Palette::action(), devicePixelRatioF()));
    m_back->setVisible(m_step >= 1);
    m_skip->setVisible(panelIndex < 3);
    m_dots->update();
    // For a field on a page that was hidden until now, this is the call that counts. On the first
    // run, from the constructor, nothing is visible yet, and Qt keeps the request until the window
    // shows.
    focus->setFocus();
}

void Welcome::finish() {
    // Setup is completed before the signal goes out, so whoever closes the window finds it done.
    AdministrationRegistry::completeSetup(*m_model.defaults());
    // The tracker takes up the name and the loops restart under their own conditions.
    m_model.applySettingsChange();
    Q_EMIT dismissRequested();
}

// The section is set first, so the model holds it when mainWindowRequested arrives. That signal
// follows dismissRequested from the same object, so a receiver of dismissRequested may close the
// welcome but must not delete it on the spot.
void Welcome::setUpStudio() {
    if (m_model.windowSection() != MainWindowSection::administrations)
        m_model.setWindowSection(MainWindowSection::administrations);
    finish();
    Q_EMIT mainWindowRequested();
}

} // namespace vok
