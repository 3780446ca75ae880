// The window's image lists and the view property that names a view's small images.
#include "editor/imagelist.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>

QIcon imageOrStandard(const ImageList* list, int index, int standardPixmap) {
  const QIcon icon = list ? list->images.value(index) : QIcon();
  return icon.isNull() ? QApplication::style()->standardIcon(QStyle::StandardPixmap(standardPixmap)) : icon;
}

ImageList::ImageList(const char* name, QSize size, QObject* parent) : QObject(parent), imageSize(size) {
  setObjectName(QString::fromLatin1(name));
}

void ImageList::assign(const ImageList& other) {
  imageSize = other.imageSize;
  images = other.images;
}

ImageList* smallImagesOf(const QObject* view) {
  return view ? qobject_cast<ImageList*>(view->property("smallImages").value<QObject*>()) : nullptr;
}

void setSmallImages(QObject* view, ImageList* images) {
  if (view) view->setProperty("smallImages", QVariant::fromValue<QObject*>(images));
}
