// Drops of files from other programs are taken as a copy: the source keeps its files. A drop that
// accepted the source's proposed action could be a move, and a file manager that honours a move
// deletes the user's file once the drop is done.
#pragma once

#include <QDropEvent>

// Accepts the drag or drop as a copy; a source that offers no copy is refused. True when accepted.
inline bool acceptDropAsCopy(QDropEvent* event) {
  if (!event) return false;
  if (!(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}
