#pragma once

class QKeyEvent;
class QWidget;

namespace vok {

// The keyboard's rules in every window, kept in one place: Return and Enter press the focused
// button, as Space does, and no window's own keys (Start's Return, Pause's Space) take either
// from it. Everywhere else the window decides: in a dialogue Return presses its default button
// and Escape cancels it. A focused button shows the program's focus ring, Qt's own buttons
// included (the style's is a faint line).
//
// From now on every window of the program follows them; installs once, however often called.
// Call it after the application's style is set.
void useKeyboardRules();

// Whether Return presses `widget` while it has the focus: a button that is enabled. A check box
// or a radio button is a setting rather than a button: Space flips it, Return is the window's.
bool pressesOnReturn(const QWidget* widget);

// Return or Enter with no modifier but the keypad's.
bool isPlainReturn(const QKeyEvent& key);

} // namespace vok
