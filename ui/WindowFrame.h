// What the windows tell an X11 window manager about their frames, beyond what
// Qt's window flags can say: which title-bar buttons and functions they have
// (_MOTIF_WM_HINTS) and where the frame's corner goes. Elsewhere (Wayland,
// offscreen) nothing happens.
#pragma once

#include <QPoint>

class QWidget;

enum class TTitleButtons {
    CloseOnly,          // close box only
    SystemMenuAndClose, // window menu and close box
};

// Fixed-size windows: Qt always offers the window manager resize handles and
// a resize function; these hints say move and close only, and the buttons.
void SetFrameHints(QWidget* window, TTitleButtons buttons);

// Puts the corner of the window's frame, not of its client area, at corner
// when it is first shown. Qt hands the window manager the client area's
// position; once the frame's size is known the window is moved by it.
void PlaceFrameAt(QWidget* window, QPoint corner);
