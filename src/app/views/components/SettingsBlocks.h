#pragma once

#include "app/views/components/Accessibility.h"
#include "app/views/components/Ink.h"

#include <QLabel>
#include <QWidget>

class QHBoxLayout;

namespace vok {

class AppModel;
class HelpLink;

// The small pieces every settings page and several list screens are made of, so that they
// share one typography and spacing. None keeps a state of its own.

// A page's title with a help link beside it, and a sentence or two under it.
class SettingsHeader : public QWidget {
    Q_OBJECT
public:
    SettingsHeader(const QString& title, const QString& lede, QWidget* parent = nullptr);
    // Adds "How does this work?" for the topic; a topic the help book lacks adds nothing.
    void setHelp(AppModel& model, const QString& topicId);
    HelpLink* helpLink() const { return m_helpLink; }

private:
    QLabel* m_title;
    QHBoxLayout* m_titleRow;
    HelpLink* m_helpLink = nullptr;
};

// The title of a card.
class CardTitle : public QLabel {
    Q_OBJECT
public:
    explicit CardTitle(const QString& text, QWidget* parent = nullptr);
};

// A footnote under a control.
class Hint : public QLabel {
    Q_OBJECT
public:
    explicit Hint(const QString& text, QWidget* parent = nullptr);
};

// A label and a value on one line (a folder, a count, a date). A value too long for the line
// keeps its beginning and its end.
class SettingsFact : public QWidget, public SpokenText {
    Q_OBJECT
public:
    // Symbol and value take `tint`, the secondary colour when none is given.
    SettingsFact(const QString& label, const QString& value, const QString& symbol = {},
                 Tint tint = {}, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    // The value as it fits the line now.
    QString shownValue() const;
    QString spokenText() const override { return accessibleName(); }
    // Has a value that is a sentence (a failure's reason) shown whole, on lines of its own
    // under the label, rather than cut in the middle to fit beside it.
    void showValueWhole();

private:
    class Value;
    Value* m_value;
    QLabel* m_whole = nullptr;
};

// A label, with an optional explanation under it, beside a control.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    // The row's label names the control: a check box loses its own text.
    SettingsRow(const QString& label, QWidget* control, const QString& detail = {},
                QWidget* parent = nullptr);
    QWidget* control() const { return m_control; }

private:
    QWidget* m_control;
};

// A small tinted word in capitals; read out as written.
class Badge : public QWidget, public SpokenText {
    Q_OBJECT
public:
    // The secondary colour when no tint is given.
    explicit Badge(const QString& text, Tint tint = {}, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QString shownText() const { return m_text.toUpper(); }
    QString spokenText() const override { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    QString m_text;
    Tint m_tint;
};

// A service that is planned but not built yet; read as one sentence.
class ComingLater : public QWidget, public SpokenText {
    Q_OBJECT
public:
    ComingLater(const QString& title, const QString& detail,
                const QString& symbol = QStringLiteral("hammer"), QWidget* parent = nullptr);
    QString spokenText() const override { return accessibleName(); }
};

// What a list shows when it has nothing to show: a picture, a title and perhaps a sentence.
class EmptyNote : public QWidget {
    Q_OBJECT
public:
    // `art` names a picture among the app's resources (":/art/<name>.svg" or ".png"); when
    // there is none, the symbol shows.
    EmptyNote(const QString& symbol, const QString& title, const QString& detail = {},
              const QString& art = {}, QWidget* parent = nullptr);
    bool showsArt() const { return m_showsArt; }
    // The resource file of a picture, or empty when the app has none of that name.
    static QString artFile(const QString& art);

private:
    bool m_showsArt = false;
};

} // namespace vok
