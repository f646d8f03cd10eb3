// The windows' look beyond their forms: the font the layout was drawn for and
// the check boxes' proportions.
#pragma once

#include <QFont>

class QObject;
class QStyle;

// The windows' font: 8 point at 96 dpi, on a face with the metrics the
// layout was drawn for (Helvetica/Arial widths), so every caption fits.
QFont WindowFont();

// A style for check boxes with the classic 13-pixel box and a narrow gap
// before the caption, so the captions fit the widths the window was laid out
// with. The owner deletes it.
QStyle* CheckBoxStyle(QObject* owner);
