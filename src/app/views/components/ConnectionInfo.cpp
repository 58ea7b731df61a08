/*
 * Explains the state of the studio connection in words and offers the buttons that fit it. Each
 * change the model reports reaches connectionChanged(), which starts a look at the folder when it
 * is unreachable and calls refresh() at once; when the look is done, refresh() runs again with its
 * result. refresh() derives everything it shows from the model, the last diagnosis and the help
 * toggle, so it can be called at any moment. The free functions above the class choose the words,
 * colour and help topic for a state, and ActionFlow wraps the buttons.
 */
#include "app/views/components/ConnectionInfo.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "model/HelpBook.h"
#include "model/StudioInvite.h"
#include "support/DateText.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace vok {

namespace {

// What explain() hands to refresh(): the headline, and one entry in lines for each label below it.
struct Explanation {
    QString headline;
    QStringList lines;
};

QString shortTime(Instant instant) {
    const QDateTime moment =
        QDateTime::fromMSecsSinceEpoch(std::llround(instant * 1000)).toLocalTime();
    return hoursAndMinutes(moment.time(), QLocale());
}

// Works out the words alone and touches no widget. canConnect only changes the advice for a
// missing drive: with it the view has a connect button, without it the user is sent to the file
// manager. An empty diagnosis means that the folder has not been looked into yet.
Explanation explain(const AppModel& model, const Connection& connection,
                    const std::optional<FolderDiagnosis>& diagnosis, bool canConnect) {
    const Administration& books = model.administration();
    switch (connection.kind) {
    case Connection::Kind::shareReachable: {
        Explanation result{QStringLiteral("Connected to the studio folder"), {}};
        const int peers = connection.peers;
        // Zero peers gets its own sentence. Otherwise the second argument is the plural ending: 1
        // gives “1 other computer”, 3 gives “3 other computers”.
        if (peers == 0)
            result.lines << QStringLiteral("No other computer has published to this folder yet.");
        else
            result.lines << QStringLiteral("In step with %1 other computer%2. Projects arrive by "
                                           "themselves, and your hours go in every 10 minutes.")
                                .arg(QString::number(peers),
                                     peers == 1 ? QString() : QStringLiteral("s"));
        // The time is empty until a pass has been recorded, and then the line is left out.
        if (model.lastSharedAt())
            result.lines
                << QStringLiteral("Last checked %1.").arg(shortTime(*model.lastSharedAt()));
        return result;
    }
    case Connection::Kind::shareUnreachable: {
        Explanation result;
        // With no diagnosis yet this falls back to fine, so the connection's own error is shown
        // until the look is done. The other kinds can only come from a diagnosis that is set,
        // which is why the cases below may read its text.
        const FolderDiagnosis::Kind kind =
            diagnosis ? diagnosis->kind : FolderDiagnosis::Kind::fine;
        switch (kind) {
        case FolderDiagnosis::Kind::driveNotConnected:
            result.headline =
                QStringLiteral("The drive “%1” is not connected").arg(diagnosis->text);
            result.lines << (canConnect
                                 ? QStringLiteral("Connect it and Vok picks it up by itself.")
                                 : QStringLiteral("Connect it in the file manager with Go › "
                                                  "Connect to Server, and Vok picks it up by "
                                                  "itself."));
            break;
        case FolderDiagnosis::Kind::folderMissing:
            result.headline = QStringLiteral("The studio folder has moved");
            result.lines << QStringLiteral("The drive is there, but %1 is not. It was moved or "
                                           "renamed. Choose it again in Studio settings.")
                                .arg(diagnosis->text);
            break;
        case FolderDiagnosis::Kind::notWritable:
            result.headline = QStringLiteral("Vok may not write to the studio folder");
            result.lines << QStringLiteral(
                "The folder is there, but this account has no permission to change it. Whoever "
                "manages the NAS can give you write access.");
            break;
        // Reached both before a diagnosis is there and when the look found no cause, so the only
        // detail to give is the error the connection carries.
        case FolderDiagnosis::Kind::fine:
            result.headline = QStringLiteral("The studio folder cannot be reached");
            result.lines << connection.error;
            break;
        }
        // Added after the switch, so every unreachable case ends with the same reassurance; that
        // is why the cases break and do not return.
        result.lines << QStringLiteral("Tracking carries on. Everything is saved on this computer "
                                       "and goes to the studio as soon as the folder is back.");
        return result;
    }
    case Connection::Kind::shareChecking:
        return {QStringLiteral("Looking for the studio folder"),
                {QStringLiteral("Vok has not heard back from the studio folder yet. Tracking "
                                "carries on, and everything is saved on this computer.")}};
    case Connection::Kind::localOnly:
        break;
    }
    // A connection can be local only while the books themselves are not: they may share, but have
    // no folder or have sharing turned off. That is told apart here from books that are meant to
    // stay on this computer.
    if (!books.isLocalOnly())
        return {QStringLiteral("No studio folder yet"),
                {QStringLiteral("%1 can share with the studio, but no folder is chosen, or "
                                "sharing is off.")
                     .arg(books.name),
                 QStringLiteral("Everything you track is kept on this computer until it is.")}};
    Explanation result{QStringLiteral("%1 is kept on this computer").arg(books.name),
                       {QStringLiteral("Hours and projects here never leave this computer. That "
                                       "is what this set of books is for.")}};
    const QList<Administration>& all = model.administrations();
    // The open books are known to be local here, so a match is another administration. With one,
    // the advice is to switch to it; without one, to add it.
    const bool studioElsewhere = std::any_of(
        all.begin(), all.end(), [](const Administration& a) { return !a.isLocalOnly(); });
    result.lines << (studioElsewhere
                         ? QStringLiteral("Tracking for a studio? Switch to its administration "
                                          "with the name beside this.")
                         : QStringLiteral("To hand hours in to a studio, add an administration "
                                          "for it and choose its folder on the NAS."));
    return result;
}

// The ids must match topics in the help book. For an id the book lacks, refresh() gets no topic
// and folds out no answer.
QString helpTopicFor(Connection::Kind kind) {
    switch (kind) {
    case Connection::Kind::shareReachable:
    case Connection::Kind::shareChecking:
        return QStringLiteral("handing-in");
    case Connection::Kind::shareUnreachable:
        return QStringLiteral("offline");
    case Connection::Kind::localOnly:
        break;
    }
    return QStringLiteral("administrations");
}

// Only a reachable or unreachable folder gets a colour of its own. A check under way and local
// books are neither good nor bad news and share the neutral one.
QColor blockColour(Connection::Kind kind) {
    switch (kind) {
    case Connection::Kind::shareReachable:
        return Palette::done();
    case Connection::Kind::shareUnreachable:
        return Palette::wrong();
    case Connection::Kind::shareChecking:
    case Connection::Kind::localOnly:
        break;
    }
    return Palette::secondary();
}

// The action row: buttons side by side, wrapping to another line when a narrow panel or a
// wide font leaves no room for all of them.
class ActionFlow final : public QLayout {
public:
    // The top margin of 2 and the spacing of 14 are read back by the measuring methods and by
    // arrange(), so a change here carries through to all of them.
    ActionFlow() {
        setContentsMargins(0, 2, 0, 0);
        setSpacing(14);
    }
    // A layout owns its items but not the widgets in them, so only the items are deleted; the
    // buttons go with their parent widget. The loop ends when takeAt() returns null.
    ~ActionFlow() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // QLayout walks its items until it gets a null, so an index out of range has to give null here
    // and in takeAt(), not fail.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same pass as setGeometry() without moving anything, so the height asked for and the
    // height used agree.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The size with all visible buttons on one line. Widths of 80 and 60 give 80 + 14 + 60 = 154;
    // the test on width keeps spacing out before the first one.
    QSize sizeHint() const override {
        int width = 0;
        int height = 0;
        for (const QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            width += (width ? spacing() : 0) + item->sizeHint().width();
            height = qMax(height, item->sizeHint().height());
        }
        const QMargins margins = contentsMargins();
        return {width + margins.left() + margins.right(),
                height + margins.top() + margins.bottom()};
    }
    // As wide as the widest single button, not the whole row. This lets a narrow panel shrink the
    // row until each button has a line to itself.
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Sets the items out from left to right and returns the full height, margins included; they
    // are moved only when place is true. For a width of 200 and buttons 100, 80 and 90 wide and 20
    // high, the first two end at 194. The third would run from 208 to 298, so it starts a line at
    // y = 2 + 20 + 6 = 28, and the result is 48.
    int arrange(const QRect& rect, bool place) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int line = 0;
        for (QLayoutItem* item : m_items) {
            // The item of a hidden button counts as empty. Skipping it here and in both size
            // methods keeps a hidden button from leaving a gap.
            if (item->isEmpty())
                continue;
            const QSize size = item->sizeHint();
            // The first item on a line is never wrapped, so a button wider than the area takes a
            // line of its own and no blank line appears above it. QRect::right() is the last
            // column inside the rectangle, hence the + 1.
            if (x > area.x() && x + size.width() > area.right() + 1) {
                x = area.x();
                y += line + 6;
                line = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + spacing();
            // The tallest item so far sets how far the next line moves down.
            line = qMax(line, size.height());
        }
        return y + line - rect.y() + contentsMargins().bottom();
    }

    QList<QLayoutItem*> m_items;
};

// The title starts empty; refresh() fills it in, as it depends on the state.
LinkButton* actionButton(const char* objectName) {
    auto* button = new LinkButton(QString(), 13, QFont::DemiBold);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

// The address must parse strictly and have one of the invite's network schemes. The scheme is
// compared in lower case, so SMB and smb count as the same; an empty address gives false.
bool ConnectionInfo::canConnectDrive(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.isEmpty() &&
           StudioInvite::networkSchemes().contains(url.scheme().toLower());
}

// The order in the column matters: headline at 0, lines at 1, actions at 2. refresh() later
// inserts the help answer at index 2, which puts it between the lines and the buttons.
ConnectionInfo::ConnectionInfo(AppModel& model, Open open, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_open(std::move(open))
    , m_headline(new QLabel)
    , m_lines(new QVBoxLayout)
    , m_column(new QVBoxLayout(this))
    , m_connectButton(actionButton("connectButton"))
    , m_checkButton(actionButton("checkButton"))
    , m_settingsButton(actionButton("settingsButton"))
    , m_helpButton(actionButton("helpButton")) {
    setObjectName(QStringLiteral("connectionInfo"));
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(8);

    m_headline->setObjectName(QStringLiteral("headline"));
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    m_headline->setFont(uiFont(14, QFont::DemiBold));
    m_column->addWidget(m_headline);
    m_lines->setSpacing(8);
    m_column->addLayout(m_lines);

    // The buttons were made without a parent. Adding this layout to the column gives them this
    // widget as their parent, and with it their owner.
    auto* actions = new ActionFlow;
    for (LinkButton* button : {m_connectButton, m_checkButton, m_settingsButton, m_helpButton})
        actions->addWidget(button);
    m_column->addLayout(actions);

    connect(m_connectButton, &QAbstractButton::clicked, this,
            [this] { m_model.connectStudioDrive(); });
    connect(m_checkButton, &QAbstractButton::clicked, this,
            [this] { letRunOn(m_model.shareNow(false, false)); });
    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] {
        // An empty function would throw when called, so a view made without one ignores the click.
        // The section is read at the click, so it is the one the last refresh() chose.
        if (m_open)
            m_open(m_settingsSection);
    });
    connect(m_helpButton, &QAbstractButton::clicked, this, [this] {
        m_showsHelp = !m_showsHelp;
        refresh();
    });

    // The watch reports changes only, so the first state has to be fetched by hand on the next
    // line.
    watchConnection(model, this, [this] { connectionChanged(); });
    connectionChanged();
}

void ConnectionInfo::connectionChanged() {
    // Raised on every change, also when the folder is reachable again. Otherwise a look still
    // under way could put its old diagnosis back after the reset below.
    ++m_diagnosisGeneration;
    // While the folder stays unreachable the previous diagnosis is kept until the new look
    // replaces it, so the text does not fall back to the general error in between.
    if (m_model.connection().kind == Connection::Kind::shareUnreachable)
        letRunOn(diagnose(this, &m_model, m_diagnosisGeneration));
    else
        m_diagnosis.reset();
    refresh();
}

// Static, with a guarded pointer, because the view may be deleted while this waits; the parameters
// are copied into the coroutine, so the pointer can still be tested afterwards. If look 3 finishes
// after a change has started look 4, its number no longer matches and its result is dropped.
QCoro::Task<> ConnectionInfo::diagnose(QPointer<ConnectionInfo> self, AppModel* model,
                                       quint64 generation) {
    const std::optional<FolderDiagnosis> diagnosis = co_await model->folderDiagnosis();
    // Only the newest look counts, and only while this view is still there.
    if (!self || self->m_diagnosisGeneration != generation)
        co_return;
    self->m_diagnosis = diagnosis;
    self->refresh();
}

void ConnectionInfo::refresh() {
    const Connection connection = m_model.connection();
    // There may be no settings. The address is then empty, canConnectDrive() refuses it and no
    // connect button appears.
    const QString address =
        m_model.settings() ? m_model.settings()->sharedVolumeAddress() : QString();
    const bool driveMissing = connection.kind == Connection::Kind::shareUnreachable &&
                              m_diagnosis &&
                              m_diagnosis->kind == FolderDiagnosis::Kind::driveNotConnected;
    // This being true implies that m_diagnosis is set, which the connect button's title below
    // relies on.
    const bool canConnect = driveMissing && canConnectDrive(address);
    const Explanation explanation = explain(m_model, connection, m_diagnosis, canConnect);

    m_headline->setText(explanation.headline);
    // Labels are reused, and only the surplus is taken off the end. takeAt() hands over the item
    // but does not delete its widget, so both are deleted here.
    while (m_lines->count() > explanation.lines.size()) {
        QLayoutItem* item = m_lines->takeAt(m_lines->count() - 1);
        delete item->widget();
        delete item;
    }
    while (m_lines->count() < explanation.lines.size()) {
        auto* line = new QLabel;
        line->setObjectName(QStringLiteral("line"));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(uiFont(13));
        setInk(line, &Palette::secondary);
        m_lines->addWidget(line);
    }
    // The counts are equal by now, and only labels are ever added to m_lines, which is what the
    // cast rests on.
    for (int i = 0; i < explanation.lines.size(); ++i)
        static_cast<QLabel*>(m_lines->itemAt(i)->widget())->setText(explanation.lines[i]);

    const std::optional<HelpTopic> topic = HelpBook::topic(helpTopicFor(connection.kind));
    if (m_showsHelp && topic) {
        // The answer is built the first time it is asked for and kept after that. It has no action
        // buttons, since this view has its own row.
        if (!m_help) {
            m_help = new HelpAnswer(m_model, *topic, 12, false);
            m_help->setObjectName(QStringLiteral("helpAnswer"));
            m_help->hide();
            m_column->insertWidget(2, new FoldBox(m_help));
        }
        // Also needed for an answer made earlier, as the topic follows the connection's state; the
        // same topic again costs nothing.
        m_help->setTopic(*topic);
    }
    if (m_help)
        reveal(m_help, m_showsHelp && topic, Motion::easeOut(0.15), Transition::fold);

    const bool sharing = m_model.isSharing();
    m_connectButton->setVisible(canConnect);
    if (canConnect)
        m_connectButton->setText(QStringLiteral("Connect to %1").arg(m_diagnosis->text));
    m_checkButton->setVisible(connection.kind != Connection::Kind::localOnly);
    // Disabled during a pass, so that a second one cannot be started from this button.
    m_checkButton->setEnabled(!sharing);
    if (connection.kind == Connection::Kind::shareReachable ||
        connection.kind == Connection::Kind::shareChecking)
        m_checkButton->setText(sharing ? QStringLiteral("Checking…") : QStringLiteral("Check now"));
    else
        m_checkButton->setText(sharing ? QStringLiteral("Trying…") : QStringLiteral("Try again"));
    // Section and title are set together in each branch, so the button opens the screen its title
    // names. Keep them paired when adding a case.
    if (connection.kind != Connection::Kind::localOnly) {
        m_settingsSection = MainWindowSection::studio;
        m_settingsButton->setText(QStringLiteral("Studio settings…"));
    } else if (m_model.administration().isLocalOnly()) {
        m_settingsSection = MainWindowSection::administrations;
        m_settingsButton->setText(QStringLiteral("Administrations…"));
    } else {
        m_settingsSection = MainWindowSection::studio;
        m_settingsButton->setText(QStringLiteral("Choose the studio folder…"));
    }
    m_helpButton->setText(m_showsHelp ? QStringLiteral("Less") : QStringLiteral("More help"));
    // The titles and the visible buttons may have changed, so the row has to be measured and
    // wrapped again.
    for (LinkButton* button : {m_connectButton, m_checkButton, m_settingsButton, m_helpButton})
        button->updateGeometry();
    // The background depends on the connection's kind, which no child widget's update repaints.
    update();
}

void ConnectionInfo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::faded(blockColour(m_model.connection().kind), 0.08));
}

} // namespace vok
