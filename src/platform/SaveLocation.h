#pragma once
// Where a file the program writes for the user goes (a workbook, a PDF): the save dialog opens in the
// documents folder the first time and in the folder used last after that, on a name made of what is saved
// and its period; once written, the user is offered to open it.
#include "Desktop.h"
#include "MachineMemory.h"
#include "Messages.h"
#include <optional>

namespace tavrin {

struct SaveSeams {
    FileDialogs& dialogs;
    Desktop& desktop;
    Messages& messages;
    MachineMemory& memory;
    QString period; // "2026年12月": added to the suggested name unless the name already holds its date
};

// A title becomes a file name: characters no file system takes are replaced, and an empty one gets a name.
QString safeFileName(const QString& title, const QString& fallback);
// The name the save dialog suggests: title and period, then the suffix (".xlsx").
QString suggestedFileName(const QString& title, const QString& period, const QString& suffix);
// Asks for the path; nothing when the user cancelled. The suffix is added when the user typed none.
std::optional<QString> askSavePath(const SaveSeams& seams, const QString& dialogTitle, const QString& title,
                                   const QString& suffix, const QString& filter);
// Remembers the folder of a file written, then asks whether to open it; says where it is when the desktop
// has nothing to open it with.
void offerToOpen(const SaveSeams& seams, const QString& path, const QString& kind);

} // namespace tavrin
