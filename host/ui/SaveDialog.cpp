/*
 * Asks through the dialog service and keeps the path only when confirmed.
 */
#include "SaveDialog.h"

#include "Dialogs.h"

namespace ui {

bool TSaveDialog::Execute() {
    QString name = FileName;
    if (!dialogs().SelectSaveFile(Title, Filter, name)) return false;
    FileName = name;
    return true;
}

} // namespace ui
