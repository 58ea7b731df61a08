/*
 * Turns a help topic's plain text into widgets. paragraphs() splits the answer into running text
 * and lists, and both rebuild() and spokenText() work from that result, so what is seen and what
 * is spoken have the same structure. The constructor and setTopic() store the topic and then call
 * rebuild(), which replaces the whole content of the column.
 */
#include "app/views/components/HelpAnswer.h"

#include "app/model/AppModel.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vok {

QList<HelpAnswer::Paragraph> HelpAnswer::paragraphs(const QString& answer) {
    static const QString bullet = QStringLiteral("- ");
    QList<Paragraph> result;
    for (const QString& block : answer.split(QStringLiteral("\n\n"))) {
        // Extra empty lines give empty blocks, which are dropped: a text with four line breaks
        // between “a” and “b” still gives two paragraphs.
        if (block.isEmpty())
            continue;
        if (!block.startsWith(bullet)) {
            result.append({.text = block});
            continue;
        }
        Paragraph list{.isList = true};
        // The first line decides that the block is a list, and then each line is an item. “- a”
        // followed by “b” gives the items “a” and “b”; a line without the mark is kept whole.
        for (const QString& line : block.split(u'\n'))
            list.items.append(line.startsWith(bullet) ? line.mid(bullet.size()) : line);
        result.append(list);
    }
    return result;
}

QString HelpAnswer::spokenText(const QString& answer) {
    QStringList lines;
    for (const Paragraph& paragraph : paragraphs(answer)) {
        if (paragraph.isList)
            lines += paragraph.items;
        else
            lines += paragraph.text;
    }
    return lines.join(u'\n');
}

HelpAnswer::HelpAnswer(AppModel& model, const HelpTopic& topic, double size, bool showsActions,
                       QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_topic(topic)
    , m_size(size)
    , m_showsActions(showsActions)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    setInk(this, &Palette::secondary);
    rebuild();
}

// Callers may pass the same topic on every refresh; returning early keeps the widgets that are
// already there.
void HelpAnswer::setTopic(const HelpTopic& topic) {
    if (topic == m_topic)
        return;
    m_topic = topic;
    rebuild();
}

// Taking an item out of a layout does not delete its widget, so both are deleted. The action
// buttons sit in one widget and go with it.
void HelpAnswer::rebuild() {
    while (QLayoutItem* old = m_column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const Paragraph& paragraph : paragraphs(m_topic.answer)) {
        if (paragraph.isList) {
            auto* list = new NoteList(paragraph.items, m_size);
            list->setObjectName(QStringLiteral("bulletList"));
            m_column->addWidget(list);
            continue;
        }
        auto* text = new QLabel(paragraph.text);
        text->setObjectName(QStringLiteral("paragraph"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(uiFont(m_size));
        m_column->addWidget(text);
    }
    if (!m_showsActions || m_topic.actions.empty())
        return;
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("actions"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(10);
    for (const HelpAction action : m_topic.actions) {
        auto* button = new GlassButton(action.title());
        button->setObjectName(action.rawValue());
        button->setFont(uiFont(13));
        button->setFixedHeight(28);
        button->setCornerRadius(7);
        // The action is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, action] { m_model.perform(action); });
        row->addWidget(button);
    }
    // Takes up the spare width, so the buttons stay together at the left.
    row->addStretch(1);
    m_column->addWidget(actions);
}

} // namespace vok
