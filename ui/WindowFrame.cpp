#include "ui/WindowFrame.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

namespace {

// The Motif window-manager hints, as every X11 window manager reads them.
constexpr std::uint32_t HintsFunctions = 1u << 0;
constexpr std::uint32_t HintsDecorations = 1u << 1;
constexpr std::uint32_t FunctionMove = 1u << 2;
constexpr std::uint32_t FunctionClose = 1u << 5;
constexpr std::uint32_t DecorationBorder = 1u << 1;
constexpr std::uint32_t DecorationTitle = 1u << 3;
constexpr std::uint32_t DecorationMenu = 1u << 4;

xcb_connection_t* X11Connection() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->connection();
    return nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The frame's left and top width as the window manager gives them
// (_NET_FRAME_EXTENTS); nothing while the window is not framed yet.
std::optional<QPoint> FrameOffset(QWidget* window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t atom = Atom(connection, "_NET_FRAME_EXTENTS");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), atom,
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<QPoint> offset;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        if (extents[0] || extents[2])
            offset = QPoint(static_cast<int>(extents[0]), static_cast<int>(extents[2]));
    }
    std::free(reply);
    return offset;
}

void WriteMotifHints(QWidget* window, TTitleButtons buttons) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->windowHandle())
        return;
    const xcb_atom_t atom = Atom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return;
    std::uint32_t decorations = DecorationBorder | DecorationTitle;
    if (buttons == TTitleButtons::SystemMenuAndClose)
        decorations |= DecorationMenu;
    const std::uint32_t hints[5] = {HintsFunctions | HintsDecorations, FunctionMove | FunctionClose,
                                    decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), atom, atom, 32, 5, hints);
    xcb_flush(connection);
}

// Qt writes its own hints whenever the window's flags are applied (at
// creation among others); each showing writes these over them, before the
// window is mapped.
class FrameHints : public QObject {
  public:
    FrameHints(QWidget* window, TTitleButtons buttons) : QObject(window), Buttons_(buttons) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            WriteMotifHints(static_cast<QWidget*>(watched), Buttons_);
        return false;
    }

  private:
    TTitleButtons Buttons_;
};

class FramePlacer : public QObject {
  public:
    FramePlacer(QWidget* window, QPoint corner)
        : QObject(window), Window_(window), Corner_(corner) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !Started_) {
            Started_ = true;
            Clock_.start();
            QTimer::singleShot(0, this, [this] { Poll(); });
        }
        return false;
    }

  private:
    // The frame's size is known only some time after the window is mapped,
    // when the window manager has framed it. The client area then goes to
    // the corner plus the frame's width; Qt's own idea of the frame may lag.
    // Without a window manager there is no frame and nothing to correct.
    void Poll() {
        if (!Window_ || !Window_->windowHandle())
            return;
        if (const std::optional<QPoint> offset = FrameOffset(Window_)) {
            Window_->windowHandle()->setPosition(Corner_ + *offset);
            return;
        }
        if (X11Connection() && Clock_.elapsed() < 5000)
            QTimer::singleShot(10, this, [this] { Poll(); });
    }

    QPointer<QWidget> Window_;
    QPoint Corner_;
    bool Started_ = false;
    QElapsedTimer Clock_;
};

} // namespace

void SetFrameHints(QWidget* window, TTitleButtons buttons) {
    new FrameHints(window, buttons);
}

void PlaceFrameAt(QWidget* window, QPoint corner) {
    new FramePlacer(window, corner);
}
