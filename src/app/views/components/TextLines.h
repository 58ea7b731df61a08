#pragma once

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace vok {

// Labels of plain text (never read as rich text), and a symbol beside a sentence.

// A one-line label in a font, named for tests when a name is given, in an ink when one is given.
QLabel* plainLabel(const QString& text, const QFont& font, Tint ink = {},
                   const QString& objectName = {});
// The same, wrapping its lines.
QLabel* wrappingLabel(const QString& text, const QFont& font, Tint ink = {},
                      const QString& objectName = {});

// A label of one line that ends in "…" where its room is too short, and may be given any
// width. It still holds, and reads out, the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
    // The text as painted.
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A symbol and a wrapping sentence in one tint: a warning or an error under a control. The
// symbol sits at the top of the first line.
class NoteLine : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    struct Look {
        QFont font = uiFont(12.5);
        int symbolPixels = 13;
        // The width the symbol is centred in; its own width when 0.
        int symbolFrame = 16;
    };

    NoteLine(const QString& symbol, const QString& text, Tint tint, QWidget* parent = nullptr);
    NoteLine(const QString& symbol, const QString& text, Tint tint, const Look& look,
             QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    QLabel* label() const { return m_text; }

private:
    QLabel* m_text;
};

// A note line in `font`, its symbol a little shorter than a line, its sentence named for tests.
QWidget* symbolLine(const QString& symbol, const QString& text, const QFont& font, Tint ink,
                    const QString& objectName = {});

} // namespace vok
