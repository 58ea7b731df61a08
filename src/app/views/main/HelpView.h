#pragma once

#include "app/views/components/Screen.h"
#include "app/views/components/Surfaces.h"
#include "model/HelpTopic.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace vok {

class AppModel;
class HelpCard;
class ReaderNote;

// The help book as a screen: a search over it, the quick tips and the answers by theme as
// cards that open to their answers, and a topic the rest of the app asked for opened at the
// top.
class HelpView : public Screen {
    Q_OBJECT
public:
    explicit HelpView(AppModel& model, QWidget* parent = nullptr);
    ~HelpView() override;

    // What the list shows for a query as typed.
    enum class State { browse, results, nothingFound };
    struct Listing {
        State state = State::browse;
        std::vector<HelpTopic> results; // for `results`, best first
    };
    static Listing listing(const QString& query);
    // "1 answer", "24 answers".
    static QString answersTitle(qsizetype count);
    static QString nothingFoundText(const QString& query);
    static QString closingText(const QString& version);

    QString query() const { return m_query; }
    const QSet<QString>& openTopics() const { return m_open; }
    // The card of a topic in the list as shown, or null.
    HelpCard* card(const QString& topicId) const;
    // Where a card's top lies in the scrolled content.
    int cardTop(const QString& topicId) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setQuery(const QString& query);
    void rebuild();
    void toggle(const QString& topicId);
    void serveRequest(bool animated);
    void scrollTo(const QString& topicId, bool animated);
    void followScrollTarget();
    void stopFollowing();

    AppModel& m_model;
    QString m_query;
    QSet<QString> m_open;
    QLineEdit* m_field;
    QAbstractButton* m_clear;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_list;
    QLabel* m_closing;
    std::vector<HelpCard*> m_cards;
    QPropertyAnimation* m_scrollAnimation;
    ReaderNote* m_answerNote;
    // The topic whose card is kept at the top while the list settles, and how it got there.
    QString m_scrollTarget;
    bool m_scrollAnimated = false;
};

// One topic: its question as a row that opens and closes it, and its answer while open.
class HelpCard : public GlassCard {
    Q_OBJECT
public:
    HelpCard(AppModel& model, const HelpTopic& topic, bool expanded, QWidget* parent = nullptr);
    const HelpTopic& topic() const { return m_topic; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* row() const { return m_row; }

Q_SIGNALS:
    void toggled();

private:
    AppModel& m_model;
    HelpTopic m_topic;
    bool m_expanded = false;
    QAbstractButton* m_row;
    QWidget* m_chevron;
    QWidget* m_answer = nullptr;
};

} // namespace vok
