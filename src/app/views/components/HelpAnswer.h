#pragma once

#include "model/HelpTopic.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace vok {

class AppModel;

// One help topic's answer: its paragraphs and bullet lists in the secondary colour, then a
// row of buttons for the topic's actions, which the model carries out.
class HelpAnswer : public QWidget {
    Q_OBJECT
public:
    // A paragraph of an answer: running text, or the items of a bullet list.
    struct Paragraph {
        bool isList = false;
        QString text;
        QStringList items;
        bool operator==(const Paragraph&) const = default;
    };
    // Paragraphs are split at an empty line; one that begins with "- " is a list with an item
    // per line (each without its "- "); any other keeps its single line breaks.
    static QList<Paragraph> paragraphs(const QString& answer);
    // The answer as a screen reader speaks it: its paragraphs and items a line each.
    static QString spokenText(const QString& answer);

    HelpAnswer(AppModel& model, const HelpTopic& topic, double size = 13, bool showsActions = true,
               QWidget* parent = nullptr);

    const HelpTopic& topic() const { return m_topic; }
    void setTopic(const HelpTopic& topic);

private:
    void rebuild();

    AppModel& m_model;
    HelpTopic m_topic;
    double m_size;
    bool m_showsActions;
    QVBoxLayout* m_column;
};

} // namespace vok
