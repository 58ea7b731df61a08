/*
 * Stacks the shared buttons, fields, notes and labels in one column, lays a grid of the symbols
 * under them and takes the page as a single picture. The widgets are made without a parent; the
 * layout gives them to the page, which lives on the stack and deletes them when the function ends.
 */
#include "Shots.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

// The shared building blocks side by side, to judge them together.
const Registration components("components", [](Shot& shot) {
    QWidget page;
    // Less the two margins of 16, each row gets 348 of the 380, which is what makes the long note
    // wrap.
    page.setFixedWidth(380);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* field = new RoundedField(36);
    field->lineEdit()->setPlaceholderText(QStringLiteral("Search projects"));
    column->addWidget(field);
    column->addWidget(new FieldButton(new QLabel(QStringLiteral("Client"))));
    column->addWidget(new PillButton(QStringLiteral("Keep recording")));
    column->addWidget(new PillButton(QStringLiteral("Discard"), true));
    auto* prominent = new GlassButton(QStringLiteral("Save"), true);
    prominent->setFixedHeight(32);
    column->addWidget(prominent);
    column->addWidget(new NoteList({QStringLiteral("Faster start-up"),
                                    QStringLiteral("A long note that wraps onto a second line "
                                                   "because it says a good deal more")}));
    column->addWidget(new NoteText(QStringLiteral("Call with the client")));
    column->addWidget(new TaskLabel(QStringLiteral("Design")), 0, Qt::AlignLeft);
    auto* card = new GlassCard(16);
    // The card holds nothing here, so the minimum height gives it a body to draw.
    card->setMinimumHeight(48);
    column->addWidget(card);
    auto* symbols = new QGridLayout;
    int index = 0;
    for (const QString& name : Symbols::names()) {
        auto* symbol = new QLabel;
        symbol->setPixmap(Symbols::pixmap(name, 20, Palette::primary(), 2));
        symbol->setToolTip(name);
        // Twelve to a row, from the left: index 13 lands in row 1, column 1.
        symbols->addWidget(symbol, index / 12, index % 12);
        ++index;
    }
    column->addLayout(symbols);
    shot.take(page);
});

} // namespace
} // namespace vok::shots
