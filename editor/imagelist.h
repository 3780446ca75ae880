// ImageList: a list of images of one size (the window's image lists: the editor's icons, the
// results window's tab and message images), and the "smallImages" property by which a view names
// the list its small images come from.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

// A list of images of one size (the image lists of the window).
class ImageList : public QObject {
  Q_OBJECT

 public:
  ImageList(const char* name, QSize imageSize, QObject* parent);
  QSize imageSize;
  QList<QIcon> images;
  // Takes another list's size and images.
  void assign(const ImageList& other);
};

// The image list named by a view's "smallImages" property, or null.
ImageList* smallImagesOf(const QObject* view);
void setSmallImages(QObject* view, ImageList* images);
// The image of a list at an index; a list without one there gives the style's standard icon
// (a QStyle::StandardPixmap).
QIcon imageOrStandard(const ImageList* list, int index, int standardPixmap);
