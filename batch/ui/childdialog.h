// A dialog made as a child of a window for one question, and let go when the asking code is done
// with it: deleted then, unless its parent went first (an exit while it was open) and took it along.
#pragma once

#include <QPointer>

template <class Dialog>
struct DeleteChildDialogOnExit {
  const QPointer<Dialog>& dialog;
  ~DeleteChildDialogOnExit() { delete dialog.data(); }
};
