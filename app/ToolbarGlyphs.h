// The pictures of the main window's toolbar buttons, drawn from code.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The glyph of the toolbar button with this object name; an empty icon for an unknown name.
QIcon ToolbarGlyph(const QString& buttonName);

// The thin etched line between groups of toolbar buttons, 2 pixels wide and Height high: a shadow
// column and a highlight column.
QPixmap ToolbarSeparator(int Height);
