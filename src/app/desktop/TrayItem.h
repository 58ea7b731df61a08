#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

class QMenu;

namespace vok {

// The program's one item in the desktop's tray: an icon, a caption beside it where the host
// draws one, a tooltip, a left click and a menu of three entries. Setting a value that is
// already shown does nothing, so the shell may set the label every second.
class TrayItem : public QObject {
    Q_OBJECT
public:
    // The menu's entries, in their order.
    enum class Entry { open, settings, quit };
    static QString entryText(Entry entry);

    // Our own StatusNotifierItem when the session bus has a watcher, else Qt's tray icon as a
    // stand-in: when a watcher comes up, at any moment after, the stand-in makes our own item,
    // which registers with it at once, and offers it as its successor.
    static TrayItem* create(QObject* parent = nullptr);
    ~TrayItem() override;

    void setIcon(const QIcon& icon);
    void setLabel(const QString& label);
    void setToolTip(const QString& title, const QString& text);
    // The name hosts may show for the item ("Vok"). Some draw it as the tooltip when the
    // tooltip is empty, so it goes empty too while the item should offer no text at all.
    void setTitle(const QString& title);

    const QIcon& icon() const { return m_icon; }
    const QString& label() const { return m_label; }
    const QString& toolTipTitle() const { return m_toolTipTitle; }
    const QString& toolTipText() const { return m_toolTipText; }
    const QString& title() const { return m_title; }

    // Whether the host draws the label beside the icon. Unless the host is known to, no: the
    // icon then carries the time itself.
    bool drawsLabel() const { return m_drawsLabel; }
    // Whether a tray shows the item at all.
    virtual bool hasHost() const = 0;

    // The item to show in this one's place, once there is one; the caller then owns it (its
    // parent is this one's) and deletes this one.
    bool hasSuccessor() const { return m_successor != nullptr; }
    TrayItem* takeSuccessor();

Q_SIGNALS:
    // A left click; where the panel should open.
    void activated(QPoint globalPos);
    void openRequested();
    void settingsRequested();
    void quitRequested();
    void drawsLabelChanged();
    void successorReady();

protected:
    explicit TrayItem(QObject* parent = nullptr);

    // Called only on a real change; the new value is already stored.
    virtual void iconChanged() = 0;
    virtual void labelChanged() = 0;
    virtual void toolTipChanged() = 0;
    virtual void titleChanged() {}

    void setDrawsLabel(bool draws);
    // Keeps `successor` (as a child) until it is taken.
    void offerSuccessor(TrayItem* successor);
    // Emits the entry's signal.
    void trigger(Entry entry);
    // The right-click menu, made at first use (it needs a QApplication).
    QMenu* menu();

private:
    QIcon m_icon;
    QString m_label;
    QString m_toolTipTitle;
    QString m_toolTipText;
    QString m_title = QStringLiteral("Vok");
    bool m_drawsLabel = false;
    TrayItem* m_successor = nullptr;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace vok
