/*
 * Turns keystroke notation into key events for whichever widget has the focus. parseKeys runs the
 * recursive parseRange over the whole text and gives back either a complete list of strokes or
 * nothing, and sendKeys delivers that list as one press and one release per stroke. Parsing ends
 * before the first event is sent, so a mistake at the end of the text leaves the program
 * untouched. The focus is looked up again for every event, because a stroke may move it or destroy
 * the widget that received it.
 */
#include "platform/ui/teclas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

// `text` is what the key types when neither Control nor Alt is held; it is empty for keys that
// type nothing.
struct NamedKey {
    const char* name;
    int key;
    const char* text;
};

// Kept apart from the table because "~" uses it without a search by name.
const NamedKey kEnter = {"ENTER", Qt::Key_Return, "\r"};

// Names need two characters or more: parseRange takes a single character between braces as that
// character, never as a name.
const NamedKey kNamedKeys[] = {
    {"TAB", Qt::Key_Tab, "\t"},
    kEnter,
    {"ESC", Qt::Key_Escape, "\x1b"},
    {"ESCAPE", Qt::Key_Escape, "\x1b"},
    {"BS", Qt::Key_Backspace, "\b"},
    {"BKSP", Qt::Key_Backspace, "\b"},
    {"BACKSPACE", Qt::Key_Backspace, "\b"},
    {"DEL", Qt::Key_Delete, ""},
    {"DELETE", Qt::Key_Delete, ""},
    {"INS", Qt::Key_Insert, ""},
    {"INSERT", Qt::Key_Insert, ""},
    {"HOME", Qt::Key_Home, ""},
    {"END", Qt::Key_End, ""},
    {"UP", Qt::Key_Up, ""},
    {"DOWN", Qt::Key_Down, ""},
    {"LEFT", Qt::Key_Left, ""},
    {"RIGHT", Qt::Key_Right, ""},
    {"PGUP", Qt::Key_PageUp, ""},
    {"PGDN", Qt::Key_PageDown, ""},
    {"F1", Qt::Key_F1, ""},
    {"F2", Qt::Key_F2, ""},
    {"F3", Qt::Key_F3, ""},
    {"F4", Qt::Key_F4, ""},
    {"F5", Qt::Key_F5, ""},
    {"F6", Qt::Key_F6, ""},
    {"F7", Qt::Key_F7, ""},
    {"F8", Qt::Key_F8, ""},
    {"F9", Qt::Key_F9, ""},
    {"F10", Qt::Key_F10, ""},
    {"F11", Qt::Key_F11, ""},
    {"F12", Qt::Key_F12, ""},
};

Qt::KeyboardModifiers modifierOf(QChar c) {
    if (c == u'+') return Qt::ShiftModifier;
    if (c == u'^') return Qt::ControlModifier;
    if (c == u'%') return Qt::AltModifier;
    return Qt::NoModifier;
}

// The key a character is typed with, and what it types under the modifiers held.
Keystroke characterKey(QChar c, Qt::KeyboardModifiers mods) {
    Keystroke k;
    const QChar upper = c.toUpper();
    // Letters share one key code for both cases: "a" and "A" both give 0x41, and only the
    // modifiers and the text tell them apart.
    k.key = upper.unicode();
    if (c.isLetter() && c.isUpper()) mods |= Qt::ShiftModifier;
    k.modifiers = mods;
    QChar typed = (mods & Qt::ShiftModifier) && c.isLetter() ? upper : c;
    if (mods & Qt::AltModifier) {
        // Alt with a key is an accelerator: it types nothing.
    } else if (mods & Qt::ControlModifier) {
        // Control with a letter types the control character: A gives 1, C gives 3, Z gives 26.
        // Other characters under Control type nothing.
        if (upper >= u'A' && upper <= u'Z') k.text = QChar(upper.unicode() - u'A' + 1);
    } else {
        k.text = typed;
    }
    return k;
}

Keystroke namedKey(const NamedKey& named, Qt::KeyboardModifiers mods) {
    Keystroke k;
    k.key = named.key;
    k.modifiers = mods;
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) k.text = QString::fromLatin1(named.text);
    // Qt reports Shift+Tab as its own key without text; Shift stays in the modifiers.
    if (named.key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) {
        k.key = Qt::Key_Backtab;
        k.text.clear();
    }
    return k;
}

// Parses s[from, to) with `held` modifiers; false on bad notation.
bool parseRange(const QString& s, qsizetype from, qsizetype to, Qt::KeyboardModifiers held,
                QList<Keystroke>& out) {
    Qt::KeyboardModifiers pending;
    qsizetype i = from;
    while (i < to) {
        const QChar c = s[i];
        if (const Qt::KeyboardModifiers m = modifierOf(c); m != Qt::NoModifier) {
            pending |= m;
            ++i;
            continue;
        }
        // Modifiers collected so far apply to this one item and are then dropped: in "+(ab)c"
        // Shift covers a and b but not c.
        const Qt::KeyboardModifiers mods = held | pending;
        pending = Qt::NoModifier;
        if (c == u'(') {
            const qsizetype close = s.indexOf(u')', i + 1);
            if (close < 0 || close >= to) return false;
            if (!parseRange(s, i + 1, close, mods, out)) return false;
            i = close + 1;
            continue;
        }
        if (c == u')' || c == u'}') return false;
        if (c == u'~') {
            out << namedKey(kEnter, mods);
            ++i;
            continue;
        }
        if (c != u'{') {
            out << characterKey(c, mods);
            ++i;
            continue;
        }
        // Braces: a quoted character ("{+}", "{}}") or a key name, with an optional count.
        QString content;
        // Tested before the search for a closing brace, since in "{}}" that search would stop at
        // the quoted brace itself.
        if (i + 2 < to && s[i + 2] == u'}') {
            content = s.mid(i + 1, 1);
            i += 3;
        } else {
            const qsizetype close = s.indexOf(u'}', i + 1);
            if (close < 0 || close >= to) return false;
            content = s.mid(i + 1, close - i - 1);
            i = close + 1;
        }
        int count = 1;
        const qsizetype space = content.lastIndexOf(u' ');
        // A blank in first place is the quoted character, so "{ }" types a space, while "{a 3}"
        // types a three times and "{TAB 0}" nothing.
        if (space > 0) {
            bool ok = false;
            count = content.mid(space + 1).toInt(&ok);
            if (!ok || count < 0) return false;
            content.truncate(space);
        }
        if (content.isEmpty()) return false;
        Keystroke k;
        if (content.size() == 1) {
            k = characterKey(content[0], mods);
        } else {
            const NamedKey* found = nullptr;
            for (const NamedKey& named : kNamedKeys)
                if (content.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
                    found = &named;
            if (!found) return false;
            k = namedKey(*found, mods);
        }
        for (int n = 0; n < count; ++n) out << k;
    }
    // A modifier with nothing after it, as in "a+", is bad notation.
    return pending == Qt::NoModifier;
}

// Where a real key press would go.
QWidget* focusTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

}  // namespace

std::optional<QList<Keystroke>> parseKeys(const QString& keys) {
    QList<Keystroke> out;
    if (!parseRange(keys, 0, keys.size(), Qt::NoModifier, out)) return std::nullopt;
    return out;
}

bool sendKeys(const QString& keys) {
    const std::optional<QList<Keystroke>> strokes = parseKeys(keys);
    if (!strokes) return false;
    for (const Keystroke& k : *strokes) {
        // A QPointer becomes null if handling the event deletes the widget.
        QPointer<QWidget> target = focusTarget();
        if (!target) break;
        // A key press sent from code reaches the shortcuts first (QApplication tries them for
        // every key press that does not come from the window system), then the widget.
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &press);
        // The release goes where the focus is now, as after a real Tab.
        target = focusTarget();
        // No focus left: the remaining strokes are dropped and the result is still true, as the
        // notation was valid.
        if (!target) break;
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

}  // namespace ui
