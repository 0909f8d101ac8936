// Printing through Qt's print dialog: the picture fitted to the printable page, centred, with its
// proportions kept.
#pragma once

#include <string>

class TBitmap;

// Shows the print dialog and prints; true when printed or cancelled, false with the reason.
bool PrintPictureWithDialog(const TBitmap& bmp, const std::string& title, std::string& error);
// Makes the real services print with the dialog above.
void InstallQtPrinting();
