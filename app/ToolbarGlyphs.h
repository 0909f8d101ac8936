// The pictures of the main window's toolbar buttons, drawn from code.
#pragma once

#include <QIcon>
#include <QString>

// The glyph of the toolbar button with this object name; an empty icon for an unknown name.
QIcon ToolbarGlyph(const QString& buttonName);
