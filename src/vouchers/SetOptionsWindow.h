#pragma once
// The 账套选项 window: the options of the open set, for now whether preparing and auditing are kept apart
// (制单与审核分离). Saving needs the right "审核" and is recorded in the trail of changes.
#include "shell/AppContext.h"
#include <QDialog>

class QCheckBox;

namespace tavrin {

class Toolbar;

class SetOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SetOptionsWindow(AppContext& ctx, QWidget* parent = nullptr);
    void save();

private:
    AppContext& m_ctx;
    Toolbar* m_toolbar = nullptr;
    QCheckBox* m_separate = nullptr;
};

} // namespace tavrin
