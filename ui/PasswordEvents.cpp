#include "ui/PasswordEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QString>

namespace {

QAccessible::UpdateHandler Previous = nullptr;
bool Installed = false;

void Masking(QAccessibleEvent* event);

// On to whoever handled events before: an earlier handler, or Qt's own
// delivery to the platform's bridge, which runs only while no handler is set.
void PassOn(QAccessibleEvent* event) {
    if (Previous) {
        Previous(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Masking);
}

void Masking(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TableModelChanged) {
        // Qt has applied a table's change to its accessible cache before it
        // calls the handler: sent through again, it would be applied twice.
        // The AT-SPI bridge of this Qt sends nothing for it.
        if (Previous)
            Previous(event);
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(event->object());
    if (!edit || edit->echoMode() == QLineEdit::Normal) {
        PassOn(event);
        return;
    }
    const auto masked = [edit](const QString& text) {
        return edit->echoMode() == QLineEdit::NoEcho ? QString()
                                                     : QString(text.size(), QLatin1Char('*'));
    };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* typed = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent hidden(edit, typed->changePosition(),
                                          masked(typed->textInserted()));
        hidden.setCursorPosition(typed->cursorPosition());
        PassOn(&hidden);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* erased = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent hidden(edit, erased->changePosition(),
                                          masked(erased->textRemoved()));
        hidden.setCursorPosition(erased->cursorPosition());
        PassOn(&hidden);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* replaced = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent hidden(edit, replaced->changePosition(),
                                          masked(replaced->textRemoved()),
                                          masked(replaced->textInserted()));
        hidden.setCursorPosition(replaced->cursorPosition());
        PassOn(&hidden);
        return;
    }
    default:
        PassOn(event);
    }
}

} // namespace

void KeepPasswordsInTheirFields() {
    if (Installed)
        return;
    Installed = true;
    Previous = QAccessible::installUpdateHandler(&Masking);
}
