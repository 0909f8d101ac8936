// The open dialog's thumbnail view: the list of Qt's own file dialog shown as icons, each picture
// file as a small preview that the worker of PictureThumbnails decodes in the background; the
// dialog never waits for a decode.
#pragma once

class QFileDialog;
class TThumbnailLoader;

// The side of the square a preview fits in, in pixels.
constexpr int kOpenDialogThumbSide = 128;

// Turns the dialog's list into the thumbnail view.
void ShowThumbnails(QFileDialog& dialog);
// The worker and cache shared by every open dialog of the process.
TThumbnailLoader& OpenDialogThumbnails();
// Lets the dialog's name filters match names whatever their case ("*.jpg" shows "IMG_01.JPG"): the
// pictures are told apart by their content, and cameras write upper-case names.
void MatchNamesOfAnyCase(QFileDialog& dialog);
// Makes the real services show every open dialog with thumbnails, its filters matching names of
// any case.
void InstallOpenDialogThumbnails();
