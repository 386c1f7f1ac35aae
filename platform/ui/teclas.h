#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

// Typing keys from code, as controls and buttons do to move the focus or to drive another
// control ("{TAB}", "+{TAB}", "%f").

namespace ui {

// One key as typed: the key code, the modifiers held and the text it produces.
struct Keystroke {
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;

    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Reads keystroke notation: a plain character types itself (an upper-case letter with Shift);
// "+", "^" and "%" hold Shift, Control and Alt for the next key or for the keys in the
// parentheses that follow; "~" is Enter; braces name a key ("{TAB}", "{ENTER}", "{ESC}",
// "{F2}", "{UP}", ... with an optional repeat count, "{TAB 3}") or quote a character that is
// otherwise special ("{+}", "{%}", "{{}", "{}}"). Shift+Tab is the back-tab key. Nothing when
// the text is not valid notation.
std::optional<QList<Keystroke>> parseKeys(const QString& keys);

// Types `keys` into this program's focused widget (the open pop-up's, when there is one): each
// key goes through the shortcuts, the widget and its parents as a real key press does, and
// sendKeys returns once every key has been handled. Keys never go to another program: when no
// widget of this program has the focus, the remaining keys are dropped. False when `keys` is
// not valid notation; nothing is typed then.
bool sendKeys(const QString& keys);

}  // namespace ui
