#pragma once
#include <QComboBox>

namespace tavrin {

// A drop-down list (no typing) that says when its list is about to drop down, so windows can refill it
// from the database at that moment.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent = nullptr) : QComboBox(parent) { setEditable(false); }
    void showPopup() override {
        emit aboutToDropDown();
        QComboBox::showPopup();
    }
    // What a click on the arrow does, without showing the popup (used by tests and keyboard handling).
    void refill() { emit aboutToDropDown(); }

signals:
    void aboutToDropDown();
};

} // namespace tavrin
