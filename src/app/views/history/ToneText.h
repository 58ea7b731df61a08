#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace vok {

// One line of text in a colour of the palette, read when painted so dark mode follows; cut
// with an ellipsis when it does not fit. Lighter than a label, for rows the list makes often.
class ToneText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    using Tone = QColor (*)();
    ToneText(Tone tone, const QFont& font, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Text aligned to the trailing edge, in at least `width` pixels.
    void setTrailing(int minimumWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
    QString m_text;
    int m_minimumWidth = 0;
    bool m_trailing = false;
};

} // namespace vok
