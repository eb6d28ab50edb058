#pragma once
// What a piece of domain work did, told the way the window will tell the user: the message text, title and
// icon. Domain code returns it; the window shows it.
#include "Messages.h"

namespace tavrin {

struct Outcome {
    bool ok = true;
    Messages::Icon icon = Messages::Icon::Information;
    QString text;  // empty: nothing to show
    QString title;

    static Outcome success(const QString& text = QString(), const QString& title = QString()) {
        return {true, Messages::Icon::Information, text, title};
    }
    static Outcome refusal(const QString& text, const QString& title,
                           Messages::Icon icon = Messages::Icon::Error) {
        return {false, icon, text, title};
    }
    void showWith(Messages& messages) const {
        if (!text.isEmpty()) messages.show(icon, text, title);
    }
};

} // namespace tavrin
