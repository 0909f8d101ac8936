#include "app/OpenDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIconEngine>
#include <QListView>
#include <QPainter>
#include <QPointer>

#include "app/PictureThumbnails.h"
#include "platform/Picture.h"
#include "platform/qt/QtPlatform.h"

namespace {

QImage ToImage(const TBitmap& bmp) {
  return QImage(bmp.ScanLine(0), bmp.Width(), bmp.Height(), bmp.Stride(), QImage::Format_BGR888)
      .copy();
}

// The icon of one picture file: its preview once the worker has made it, the plain file icon
// until then (or for good, when the file could not be read). Asking for the preview happens when
// the icon is first painted, so only the files in view are decoded.
class TThumbnailIconEngine : public QIconEngine {
 public:
  TThumbnailIconEngine(TThumbnailKey key, QIcon fallback)
      : key_(std::move(key)), fallback_(std::move(fallback)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    if (image_.isNull() && !failed_) {
      TBitmap thumb;
      const TThumbnailLoader::TState got = OpenDialogThumbnails().Get(key_, thumb);
      if (got == TThumbnailLoader::TState::Ready)
        image_ = ToImage(thumb);
      else if (got == TThumbnailLoader::TState::Failed)
        failed_ = true;
    }
    if (image_.isNull()) {
      if (fallback_.isNull()) return;
      // The plain icon at a usual icon size, in the middle of the preview's square.
      const int side = std::min({rect.width(), rect.height(), 48});
      fallback_.paint(painter, QRect(rect.center() - QPoint(side / 2, side / 2), QSize(side, side)),
                      Qt::AlignCenter, mode, state);
      return;
    }
    QSize size = image_.size();
    if (size.width() > rect.width() || size.height() > rect.height())
      size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRect target(rect.left() + (rect.width() - size.width()) / 2,
                       rect.top() + (rect.height() - size.height()) / 2, size.width(),
                       size.height());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image_);
    painter->setPen(QColor(0xA0, 0xA0, 0xA0));
    painter->drawRect(target.adjusted(-1, -1, 0, 0));
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new TThumbnailIconEngine(*this); }

 private:
  TThumbnailKey key_;
  QIcon fallback_;
  QImage image_;
  bool failed_ = false;
};

// Gives picture files the preview icon; asked on the file system model's own thread.
class TThumbnailIconProvider : public QFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    const QIcon plain = QFileIconProvider::icon(info);
    if (!info.isFile() || FileTypeFromName(info.fileName().toStdString()).empty()) return plain;
    TThumbnailKey key;
    key.FileName = info.absoluteFilePath().toStdString();
    key.ModifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    key.Size = info.size();
    return QIcon(new TThumbnailIconEngine(std::move(key), plain));
  }
};

// Lives as a child of the dialog, created after its file system model and so freed after it:
// holds the icon provider that model uses, and repaints the list when previews arrive.
class TThumbnailView : public QObject {
 public:
  TThumbnailView(QFileDialog& dialog, QListView* list) : QObject(&dialog), list_(list) {
    OpenDialogThumbnails().SetOnReady([this](const TThumbnailKey&) {
      // On the worker: the repaint is posted to this object, which outlives the calls.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (list_) list_->viewport()->update();
          },
          Qt::QueuedConnection);
    });
  }
  ~TThumbnailView() override { OpenDialogThumbnails().SetOnReady({}); }

  TThumbnailIconProvider* Provider() { return &provider_; }

 private:
  QPointer<QListView> list_;
  TThumbnailIconProvider provider_;
};

// Keeps the worker and its cache for the life of the application object: every open dialog
// shows the previews already made at once, and the worker stops before the program's own
// objects go.
class TLoaderHolder : public QObject {
 public:
  explicit TLoaderHolder(QObject* parent) : QObject(parent), loader(kOpenDialogThumbSide) {}
  TThumbnailLoader loader;
};

}  // namespace

TThumbnailLoader& OpenDialogThumbnails() {
  static QPointer<TLoaderHolder> holder;
  if (!holder) holder = new TLoaderHolder(QCoreApplication::instance());
  return holder->loader;
}

void ShowThumbnails(QFileDialog& dialog) {
  auto* list = dialog.findChild<QListView*>("listView");
  auto* view = new TThumbnailView(dialog, list);
  dialog.setIconProvider(view->Provider());
  dialog.setViewMode(QFileDialog::List);
  if (!list) return;
  const int side = kOpenDialogThumbSide;
  list->setViewMode(QListView::IconMode);
  list->setIconSize(QSize(side, side));
  list->setGridSize(QSize(side + 28, side + 40));
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setWordWrap(true);
  list->setUniformItemSizes(true);
  list->setTextElideMode(Qt::ElideMiddle);
  list->setSpacing(4);
}

void MatchNamesOfAnyCase(QFileDialog& dialog) {
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // The name filter chosen again, so it is matched with the new rule.
  dialog.selectNameFilter(dialog.selectedNameFilter());
}

void InstallOpenDialogThumbnails() {
  SetOpenDialogSetup([](QFileDialog& dialog) {
    MatchNamesOfAnyCase(dialog);
    ShowThumbnails(dialog);
  });
}
