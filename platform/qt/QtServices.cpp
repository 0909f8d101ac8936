/*
 * Implements the platform services on Qt Widgets. Without a QApplication, the message calls fall
 * back to TPlainServices or answer no. The open dialog is Qt's own, so it can be placed with
 * FitOnScreen and passed to the function stored by SetOpenDialogSetup. Pipe-separated filter
 * strings become Qt name filters through NameFilters, and the filter the user chose is written
 * back as a 1-based index.
 */
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "platform/Services.h"
#include "platform/qt/QtPlatform.h"

namespace {

// The setup lives in a function-local static, so it exists whenever it is first asked for,
// whatever the order of static initialisation.
TOpenDialogSetup& OpenDialogSetup() {
  static TOpenDialogSetup setup;
  return setup;
}

// A dialog kept within the screen it is asked on, with room for the frame the window manager
// adds: moved in, and made smaller only when it is larger than the screen's free area.
QRect FitOnScreen(QRect r) {
  QScreen* screen = QGuiApplication::screenAt(r.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return r;
  // For example, an available area of 1920 by 1040 at 0,0 leaves a free area from x 8 to 1911 and
  // y 40 to 1031, which is 1904 by 992 pixels.
  const QRect free = screen->availableGeometry().adjusted(8, 40, -8, -8);
  r.setWidth(std::min(r.width(), free.width()));
  r.setHeight(std::min(r.height(), free.height()));
  // free.right() + 1 is the exclusive right edge. The width was clamped first, so the upper bound
  // is never below free.left() and the clamp range never inverts.
  r.moveLeft(std::clamp(r.left(), free.left(), free.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), free.top(), free.bottom() + 1 - r.height()));
  return r;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// "JPEG  (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp" -> the descriptions as Qt name filters.
QStringList NameFilters(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList result;
  // Parts come in description/pattern pairs, and an odd last part without patterns is dropped. For
  // example, "JPEG  (*.jpg)|*.jpg" gives "JPEG (*.jpg)": the old parentheses are cut and the
  // description is trimmed.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // A list such as "*.jpg;*.jpeg" becomes Qt's space-separated form.
    patterns.replace(';', ' ');
    QString description = parts[i];
    // Qt reads the patterns from the last parentheses; give it exactly ours.
    const int paren = description.lastIndexOf('(');
    if (paren >= 0) description = description.left(paren).trimmed();
    result << description + " (" + patterns + ")";
  }
  return result;
}

class TQtServices final : public TPlainServices {
 public:
  void MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type) override {
    // A program without windows (the data generator) has no application object: a message box
    // would abort it, so the text goes to the error stream instead.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
      TPlainServices::MessageBox(text, caption, type);
      return;
    }
    QWidget* parent = QApplication::activeWindow();
    const QString c = Q(caption.empty() ? "Vemla Photo Editor" : caption);
    switch (type) {
      case TMsgDlgType::mtError:
        QMessageBox::critical(parent, c, Q(text));
        break;
      case TMsgDlgType::mtWarning:
        QMessageBox::warning(parent, c, Q(text));
        break;
      default:
        QMessageBox::information(parent, c, Q(text));
        break;
    }
  }

  bool Confirm(const std::string& text, const std::string& caption) override {
    // Without a QApplication nothing can be asked, and false is returned as a refusal.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QMessageBox::question(QApplication::activeWindow(),
                                 Q(caption.empty() ? "Vemla Photo Editor" : caption),
                                 Q(text)) == QMessageBox::Yes;
  }

  TModalResult AskYesNoCancel(const std::string& text, const std::string& caption) override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      return TPlainServices::AskYesNoCancel(text, caption);
    const QMessageBox::StandardButton answer = QMessageBox::question(
        QApplication::activeWindow(), Q(caption.empty() ? "Vemla Photo Editor" : caption), Q(text),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return TModalResult::mrYes;
    if (answer == QMessageBox::No) return TModalResult::mrNo;
    return TModalResult::mrCancel;
  }

  bool OpenFiles(TOpenDialogParams& params, std::vector<std::string>& files) override {
    QFileDialog dialog(QApplication::activeWindow(), Q(params.Title), Q(params.InitialDir));
    const QStringList filters = NameFilters(params.Filter);
    dialog.setNameFilters(filters);
    // FilterIndex is 1-based. A value outside the list leaves the dialog's first filter selected.
    if (params.FilterIndex >= 1 && params.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[params.FilterIndex - 1]);
    dialog.setFileMode(params.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!params.FileName.empty()) dialog.selectFile(Q(params.FileName));
    // Qt's own dialog: it can be placed, and its list can be dressed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The setup runs after filters, mode and file are set but before placement, so a stored
    // placement overrides any geometry it sets.
    if (OpenDialogSetup()) OpenDialogSetup()(dialog);
    const TDialogPlacement& place = params.Placement;
    // Without a positive width and height, Qt chooses the size and position itself.
    if (place.Width > 0 && place.Height > 0)
      dialog.setGeometry(FitOnScreen(QRect(place.Left, place.Top, place.Width, place.Height)));
    if (dialog.exec() != QDialog::Accepted) return false;
    files.clear();
    for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
    // indexOf gives -1 for a filter not in the list, which stores 0.
    params.FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
    return !files.empty();
  }

  bool SaveFile(TSaveDialogParams& params, std::string& fileName) override {
    QFileDialog dialog(QApplication::activeWindow(), Q(params.Title), Q(params.InitialDir));
    const QStringList filters = NameFilters(params.Filter);
    dialog.setNameFilters(filters);
    if (params.FilterIndex >= 1 && params.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[params.FilterIndex - 1]);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The editor asks about replacing once it knows the final name (the format's ending added).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!params.FileName.empty()) dialog.selectFile(Q(params.FileName));
    // An accepted dialog with no file selected counts as cancelled, and fileName is left
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first().toStdString();
    params.FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
    return true;
  }

  bool BrowseFolder(const std::string& title, std::string& folder) override {
    const QString f =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title), Q(folder));
    // An empty result means the user cancelled, and folder keeps its old value.
    if (f.isEmpty()) return false;
    folder = f.toStdString();
    return true;
  }

  bool ChooseColor(TColor& color) override {
    const TColor c = ColorToRGB(color);
    const QColor chosen = QColorDialog::getColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)),
                                                 QApplication::activeWindow());
    // An invalid colour means the dialog was cancelled, and color is left as it was.
    if (!chosen.isValid()) return false;
    color = RGB(chosen.red(), chosen.green(), chosen.blue());
    return true;
  }

  void Beep() override { QApplication::beep(); }

  bool ShellAction(const std::string& verb, const std::string& target) override {
    // Printing hands the file to the lp command and reports only whether the command started.
    if (verb == "print") return QProcess::startDetached("lp", {Q(target)});
    // A target with "://" is opened as a URL. Anything else is a local path, so a name with spaces
    // or '#' is not read as URL syntax.
    if (target.find("://") != std::string::npos) return QDesktopServices::openUrl(QUrl(Q(target)));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(target)));
  }
};

}  // namespace

void SetOpenDialogSetup(TOpenDialogSetup setup) {
  // Replaces any earlier setup. An empty function turns the dressing off, since OpenFiles checks
  // it before calling.
  OpenDialogSetup() = std::move(setup);
}

TServices& QtServices() {
  // One instance for the program's life, handed out by reference for SetPlatformServices.
  static TQtServices services;
  return services;
}
