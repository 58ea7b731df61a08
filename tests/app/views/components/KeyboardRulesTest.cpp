// The keyboard's rules on every kind of button and window they meet: Return and Enter press the
// focused button once, as Space does, a window's own keys never take them from it, and a
// setting (a check box) leaves Return to its window.
#include "app/views/components/KeyboardRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vok {
namespace {

// A button the program paints itself.
class PaintedButton final : public QAbstractButton {
protected:
    void paintEvent(QPaintEvent*) override {}
};

struct KeyWindow {
    std::unique_ptr<QWidget> window;
    QAbstractButton* focused = nullptr;
    int pressed = 0;
    // The window's own action on the key: a dialogue's default button, a window's shortcut.
    int windowAction = 0;
};

enum class Host { dialogueWithDefault, windowWithShortcuts };

// Counts into `made`, which must outlive the window.
void make(KeyWindow& made, Host host, const std::function<QAbstractButton*()>& makeButton) {
    if (host == Host::dialogueWithDefault) {
        auto* dialog = new QDialog;
        auto* save = new QPushButton(QStringLiteral("Save"), dialog);
        save->setDefault(true);
        QObject::connect(save, &QPushButton::clicked, [&made] { ++made.windowAction; });
        made.window.reset(dialog);
    } else {
        made.window = std::make_unique<QWidget>();
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)})
            QObject::connect(new QShortcut(QKeySequence(key), made.window.get()),
                             &QShortcut::activated, [&made] { ++made.windowAction; });
    }
    auto* column = new QVBoxLayout(made.window.get());
    column->addWidget(new QLineEdit);
    made.focused = makeButton();
    made.focused->setText(QStringLiteral("Button"));
    made.focused->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(made.focused);
    QObject::connect(made.focused, &QAbstractButton::clicked, [&made] { ++made.pressed; });
}

TEST(KeyboardRules, AFocusedButtonTakesReturnEnterAndSpaceInEveryKindOfWindow) {
    useKeyboardRules();
    const std::pair<const char*, std::function<QAbstractButton*()>> buttons[] = {
        {"a push button that is no default",
         [] {
             auto* button = new QPushButton;
             button->setAutoDefault(false);
             return button;
         }},
        {"a push button", [] { return new QPushButton; }},
        {"a checkable push button",
         [] {
             auto* button = new QPushButton;
             button->setCheckable(true);
             return button;
         }},
        {"a tool button", [] { return new QToolButton; }},
        {"a painted button", [] { return new PaintedButton; }},
    };
    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press presses[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    for (const Host host : {Host::dialogueWithDefault, Host::windowWithShortcuts}) {
        for (const auto& [kind, makeButton] : buttons) {
            for (const Press& press : presses) {
                SCOPED_TRACE(
                    std::string(kind) + ", " + press.name +
                    (host == Host::dialogueWithDefault ? " in a dialogue" : " in a window"));
                KeyWindow made;
                make(made, host, makeButton);
                made.window->show();
                made.window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(made.window.get()));
                made.focused->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(made.focused->hasFocus());
                QTest::keyClick(made.focused, press.key, press.modifiers);
                EXPECT_EQ(made.pressed, 1);
                EXPECT_EQ(made.windowAction, 0) << "the window's own action ran too";
                // Held down, Return presses once.
                if (press.key == Qt::Key_Return) {
                    QTest::keyPress(made.focused, Qt::Key_Return);
                    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(),
                                     true);
                    QApplication::sendEvent(made.focused, &repeat);
                    QTest::keyRelease(made.focused, Qt::Key_Return);
                    EXPECT_EQ(made.pressed, 2);
                }
            }
        }
    }
}

// A check box is a setting: Space flips it, Return is its dialogue's, and disabled buttons and
// fields leave Return to the dialogue too.
TEST(KeyboardRules, ReturnOnASettingOrAFieldGoesToTheDialoguesDefault) {
    useKeyboardRules();
    KeyWindow made;
    make(made, Host::dialogueWithDefault, [] { return new QCheckBox; });
    made.window->show();
    made.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(made.window.get()));
    made.focused->setFocus(Qt::TabFocusReason);
    QTest::keyClick(made.focused, Qt::Key_Return);
    EXPECT_FALSE(made.focused->isChecked());
    EXPECT_EQ(made.windowAction, 1);
    QTest::keyClick(made.focused, Qt::Key_Space);
    EXPECT_TRUE(made.focused->isChecked());
    EXPECT_EQ(made.windowAction, 1);

    auto* field = made.window->findChild<QLineEdit*>();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(made.windowAction, 2);
    EXPECT_FALSE(pressesOnReturn(field));
    made.focused->setEnabled(false);
    EXPECT_FALSE(pressesOnReturn(made.focused));
}

} // namespace
} // namespace vok
