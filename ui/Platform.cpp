#include "Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <array>

#include <sys/prctl.h>

QString ApplicationHelpFile;

QString ApplicationTitleFor(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

QString HelpFileToOpen() {
    const QString name = QFileInfo(ApplicationHelpFile).fileName();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    return ApplicationHelpFile;
}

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

QFont WindowFont() {
    QFont font;
    // "MS Sans Serif" where it exists; else the Arial-metric faces. The common
    // fallback, DejaVu Sans, is too wide for the check boxes' captions.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    // 8 point at 96 dpi; in device-independent pixels so high-DPI scaling
    // scales it with the layout.
    font.setPixelSize(11);
    return font;
}

std::vector<std::uint8_t> ToWindows1252(const QString& text) {
    // Code points of the bytes 0x80..0x9F; 0 marks the five unassigned ones.
    static constexpr std::array<char32_t, 32> High = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        std::uint8_t byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<std::uint8_t>(c);
        } else {
            for (std::size_t i = 0; i < High.size(); ++i) {
                if (High[i] != 0 && High[i] == c) {
                    byte = static_cast<std::uint8_t>(0x80 + i);
                    break;
                }
            }
        }
        bytes.push_back(byte);
    }
    return bytes;
}

void RequestPreciseTimerWakeups() {
    // Best effort: a refusal only costs some ticks per second.
    (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
