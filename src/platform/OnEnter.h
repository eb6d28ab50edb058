#pragma once
// Enter on a focused button runs its command, as Space does. Task windows have no default button (Enter must
// never press a button the user did not focus), so a button the keyboard reaches, such as a search button
// after its edit box, takes Enter through this.
#include <QAbstractButton>
#include <functional>

namespace tavrin {

void onEnter(QAbstractButton* button, std::function<void()> command);

// The main keyboard's Enter and the keypad's are one key to a bookkeeper.
inline bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace tavrin
