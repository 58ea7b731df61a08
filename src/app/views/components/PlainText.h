#pragma once

#include <QString>

class QAbstractButton;

namespace vok {

// Names and notes a person typed, shown as typed where Qt would otherwise read them as markup
// or as a keyboard mnemonic.

// The text of a menu item or a push button: "&" stays an ampersand ("R&D", not "RD" with the
// D underlined).
QString menuText(const QString& text);

// The text of a button that paints its own words (a glass button and the like): shown as
// typed, and no "&" in it makes a keyboard mnemonic. Menus and stock buttons take menuText().
void setPaintedText(QAbstractButton* button, const QString& text);

// Tooltip text that is never read as rich text ("<i>" stays two brackets and a letter).
QString plainToolTip(const QString& text);

// From now on every widget's own tooltip is shown through plainToolTip(), and every label
// that was not given a text format shows its text as plain text: a name "Q&A <i>Partners</i>"
// is shown as typed wherever a label shows it. A label that means markup says so with
// setTextFormat(Qt::RichText). Tooltips that a view shows itself with QToolTip::showText go
// through plainToolTip() where they are made.
void showTypedTextAsPlainText();

} // namespace vok
