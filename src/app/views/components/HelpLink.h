#pragma once

#include "model/HelpTopic.h"

#include <QAbstractButton>
#include <QFrame>

#include <optional>

namespace vok {

class AppModel;
class HelpAnswer;

// A button drawn as a link: its title in the accent colour, underlined under the pointer.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text = {}, double size = 12,
                        QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

// The popover of a help link: the question, its answer with the actions, and a way on to
// the whole help. A frameless popup that closes at a click outside it.
class HelpPopover : public QFrame {
    Q_OBJECT
public:
    HelpPopover(AppModel& model, const HelpTopic& topic, QWidget* parent = nullptr);
    // Everything inside the popup's edge.
    QWidget* content() const { return m_content; }
    // Opens under `anchor`, centred on it, kept on its screen.
    void popUnder(QWidget* anchor);

    static constexpr int contentWidth = 420;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content;
};

// A small link that opens one help topic's answer in a popover. For a topic the help book
// lacks it draws nothing and takes no room.
class HelpLink : public QWidget {
    Q_OBJECT
public:
    HelpLink(AppModel& model, const QString& topicId,
             const QString& label = QStringLiteral("How does this work?"),
             QWidget* parent = nullptr);

    bool hasTopic() const { return m_topic.has_value(); }
    bool isOpen() const;
    LinkButton* button() const { return m_button; }
    // The popover; made at the first press.
    HelpPopover* popover() const { return m_popover; }
    // Opens the popover, or closes it when it is open.
    void toggle();

    void setVisible(bool visible) override;

Q_SIGNALS:
    void openChanged(bool open);

private:
    AppModel& m_model;
    QString m_topicId;
    std::optional<HelpTopic> m_topic;
    LinkButton* m_button = nullptr;
    HelpPopover* m_popover = nullptr;
};

} // namespace vok
