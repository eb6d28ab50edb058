#pragma once
// The manual: written into the program folder from the program's own copy (again whenever the program
// brings a different one, so an upgrade never leaves an old manual behind), with the pictures of the real
// windows that the build makes from the demo company. It opens in the desktop's browser, or in a window of
// the program when the desktop has none.
#include "shell/AppContext.h"
#include <QDialog>

namespace tavrin {

// Writes the manual and its pictures into the folder; returns the manual's path (empty when it cannot be
// written, with the reason in *error).
QString writeManual(const QString& programFolder, QString* error = nullptr);

class ManualWindow : public QDialog {
    Q_OBJECT
public:
    ManualWindow(const QString& manualPath, QWidget* parent = nullptr);
};

void openManual(AppContext& ctx, QWidget* parent);

} // namespace tavrin
