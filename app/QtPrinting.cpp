/*
 * Prints a picture through Qt. PrintPictureWithDialog shows the print dialog, wraps the bitmap's
 * rows in a QImage and draws it scaled into the page's viewport. InstallQtPrinting registers it as
 * the services' print handler.
 */
#include "app/QtPrinting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/Graphics.h"
#include "platform/Services.h"

bool PrintPictureWithDialog(const TBitmap& bmp, const std::string& title, std::string& error) {
  if (bmp.Empty()) {
    error = "There is no picture to print.";
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(title));
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setWindowTitle("Print");
  // Cancelling counts as success and leaves error untouched.
  if (dialog.exec() != QDialog::Accepted) return true;
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "The printer could not be started.";
    return false;
  }
  // This QImage constructor uses the bitmap's memory without copying it, in blue-first byte order,
  // so bmp must outlive the drawing.
  const QImage image(bmp.ScanLine(0), bmp.Width(), bmp.Height(), bmp.Stride(),
                     QImage::Format_BGR888);
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  // Centred on the page. Example: a 4800 x 6000 page and a 2000 x 1000 picture scale to 4800 x
  // 2400, placed 1800 from the top.
  const QRect target(page.x() + (page.width() - size.width()) / 2,
                     page.y() + (page.height() - size.height()) / 2, size.width(), size.height());
  painter.drawImage(target, image);
  if (!painter.end()) {
    error = "The picture could not be sent to the printer.";
    return false;
  }
  return true;
}

void InstallQtPrinting() {
  SetPrintHandler(PrintPictureWithDialog);
}
