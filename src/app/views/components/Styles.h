#pragma once

#include "app/views/components/Surfaces.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

class QLineEdit;
class QScrollBar;
class QVBoxLayout;

namespace vok {

// A slim vertical scroll bar that stays out of the rows' way, its handle in the palette's
// tertiary colour: call again on a palette change.
void styleSlimScrollBar(QScrollBar* bar);

// A hairline between sections.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button that looks like a field: the caller's content in a 36-pixel rounded box that tints
// while pressed or hovered, and fades when disabled.
class FieldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FieldButton(QWidget* content = nullptr, QWidget* parent = nullptr);
    void setContent(QWidget* content);
    bool isHovering() const { return m_hovering; }

    // The primary-colour tint under the fill, and the whole button's opacity.
    static double tint(bool enabled, bool pressed, bool hovering);
    static double opacity(bool enabled) { return enabled ? 1 : 0.45; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_content = nullptr;
    void ease(bool hovering);

    bool m_hovering = false;
    // The hover tint's strength, easing between 0 and 1.
    double m_hover = 0.0;
};

// A field in a rounded box: 14-pixel text (monospaced when asked), 12 pixels of padding.
class RoundedField : public QFrame {
    Q_OBJECT
public:
    // Wraps `content`, or a new line edit when none is given.
    explicit RoundedField(int height = 36, bool monospaced = false, QWidget* content = nullptr,
                          QWidget* parent = nullptr);
    // The wrapped line edit, or null when the content is another widget.
    QLineEdit* lineEdit() const { return m_lineEdit; }
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    QLineEdit* m_lineEdit = nullptr;
};

// A full-width button for confirmations and choices; destructive ones have red text.
class PillButton : public GlassButton {
    Q_OBJECT
public:
    explicit PillButton(const QString& title, bool isDestructive = false,
                        QWidget* parent = nullptr);
    bool isDestructive() const { return m_destructive; }

private:
    bool m_destructive;
};

// Groups glass shapes that belong together; lays them out in a column.
class GlassGroup : public QWidget {
    Q_OBJECT
public:
    explicit GlassGroup(int spacing = 8, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column;
};

// A bulleted list of short notes, each wrapping as far as it needs.
class NoteList : public QWidget {
    Q_OBJECT
public:
    explicit NoteList(const QStringList& items = {}, double size = 13, QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    int rowCount() const { return m_items.size(); }

private:
    QStringList m_items;
    double m_size;
};

// A session's note as a quotation: “note”, or nothing for an empty note.
QString noteText(const QString& note);
// A text a person typed, on one line: each line break a blank, for rows with one line's room.
QString oneLine(const QString& text);
// The note as noteText() quotes it, on one line.
QString noteLine(const QString& note);

// The quoted note in italics and the secondary colour.
class NoteText : public QLabel {
    Q_OBJECT
public:
    explicit NoteText(const QString& note = {}, double size = 13, QWidget* parent = nullptr);
    void setNote(const QString& note);
};

// A task name in a small capsule behind a tag symbol; read out as "Task, <task>".
class TaskLabel : public QWidget {
    Q_OBJECT
public:
    explicit TaskLabel(const QString& task = {}, double size = 12, QWidget* parent = nullptr);
    void setTask(const QString& task);
    QString task() const { return m_task; }
    // What a screen reader hears, also for rows that paint the capsule themselves.
    static QString spokenLabelOf(const QString& task);
    double symbolSize() const { return m_size - 2; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_task;
    double m_size;
};

} // namespace vok
