#include "ui/ErrorReport.h"

#include "ui/Application.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QWidget* MessageParent() {
    // The window the user works in, so the box is centred on it and modal to it.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

void ShowException(const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok,
                    MessageParent());
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

void ShowMessage(const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), message, QMessageBox::Ok,
                    MessageParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}
