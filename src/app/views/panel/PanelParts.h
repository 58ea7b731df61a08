#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "app/views/components/Accessibility.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Styles.h"

#include <functional>
#include <optional>

namespace vok {

// A colour read when it is drawn, so a switch between light and dark follows at once.
using Ink = Tint;

// Text the panel draws itself: wraps to the width it is given, stops after `maxLines` (0: no
// limit) with an ellipsis on the last line, and takes its colour from an Ink. Screen readers
// read its whole text and hear of every change, unless it is a clock that announces itself.
class PanelText : public QWidget, public SpokenText {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit PanelText(const QFont& font, Ink ink, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setInk(Ink ink);
    void setMaxLines(int lines);
    void setWordWrap(bool wrap);
    // How wide wrapped text asks to be before it wraps: the panel's width unless set.
    void setWrapWidth(int width);
    void setAlignment(Qt::Alignment alignment);
    // One line of digits that count: a change rolls the digits that differ into place.
    void setCounting(bool counting = true);
    // Off for a clock: its owner announces it at the moments worth hearing.
    void setAnnouncesChanges(bool announces) { m_announces = announces; }
    // Said after the text, where a colour tells the eye what the words do not ("paused").
    void setSpokenSuffix(const QString& suffix) { m_spokenSuffix = suffix; }
    QString spokenText() const override {
        return m_spokenSuffix.isEmpty() ? m_text : m_text + QStringLiteral(", ") + m_spokenSuffix;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines of the text at `width`, at most maxLines of them; the last one is elided when
    // text is left over.
    QStringList lines(int width) const;

    QString m_text;
    QString m_spokenSuffix;
    Ink m_ink;
    int m_maxLines = 0;
    int m_wrapWidth = 340;
    bool m_wrap = false;
    bool m_announces = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<CountingText> m_counting;
};

// A borderless button: a symbol and/or text in its ink, dimmed while pressed or disabled.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainButton(const QString& text, const QFont& font, Ink ink, QWidget* parent = nullptr);
    // Shows `symbol` before the text (or alone when there is none) at `pixels`.
    void setSymbol(const QString& symbol, int pixels);
    void setInk(Ink ink);
    // Room around the content that still takes clicks; 2 pixels on each side by default.
    void setPadding(int pixels);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Ink m_ink;
    int m_padding = 2;
    QString m_symbol;
    int m_symbolPixels = 0;
    bool m_hovering = false;
};

} // namespace vok
