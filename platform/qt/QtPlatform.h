// The platform's Qt side: the implementations of the small interfaces through which the engine
// and the codecs reach the widget toolkit (fonts for the text renderer, dialogs and message
// boxes, the user-interface thread's event loop). Only the controls and the application link
// this library; the engine and the codecs build without Qt.
#pragma once

#include <functional>

class QFileDialog;
class TServices;
class TMessageLoop;

// Puts the Qt implementations in force. The program calls it once at start-up, as do the tests
// that make an application object; calling it again does nothing.
void InstallQtPlatform();

// The message boxes and dialogs on Qt Widgets.
TServices& QtServices();
// The loop of the QCoreApplication, when there is one.
TMessageLoop& QtMessageLoop();

// The application may dress the open dialog further (the thumbnail view decodes with the
// program's own decoders, which the platform does not know): this is called with every open
// dialog of the Qt services before it is shown.
using TOpenDialogSetup = std::function<void(QFileDialog& dialog)>;
void SetOpenDialogSetup(TOpenDialogSetup setup);
