#pragma once
// Key filters of code and number edits: a definition character list (such
// as WZIFF, the digits with Backspace and Enter) names the keys an edit
// accepts; any other character key is refused with a hint. And the guard of
// every one-line input against text that arrives in one piece (pasted,
// dropped, from an input method).

#include <QChar>
#include <QString>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// The key is allowed when its upper-case form (a to z) occurs in `allowed`.
// A refused key becomes the null character and the hint
// "Nur folgende Eingaben erlaubt: " with the allowed characters is shown
// (kind H). Returns whether the key was allowed.
bool FilterKey(const QString &allowed, QChar &key);

// The hint of a refused key: "Nur folgende Eingaben erlaubt: " with the
// allowed characters (kind H).
void ShowAllowedKeys(const QString &allowed);

// Whether the key would put its text into an input: a printable text (or
// Backspace, Enter) with any modifiers, Alt, AltGr and Meta included, but
// Ctrl (with or without Shift), which makes a shortcut.
bool InsertsText(const QKeyEvent &event);

// The key-press step of code and number edits: a masked edit or an editable
// combo box (exactly those classes) whose text is blank first gets
// `defaultText`, with the cursor at `position` (0-based); then, when
// `listKey` is not empty, FilterKey with that definition's character list.
void FilterEditKey(const QString &defaultText, QWidget *control, QChar &key, int position,
                   const QString &listKey);

// Hooks FilterEditKey to the key presses of `control`. Only keys that type a
// character are filtered (Backspace and Enter count as characters, as in the
// lists), whatever the modifiers: Alt, AltGr or Meta with a letter types it
// where no button of the window takes it as its accelerator (an accelerator
// never reaches the input). Navigation and editing keys (Tab, arrows, Home,
// End, Delete, Esc, function keys) and shortcuts with Ctrl always pass. Text
// that arrives in one piece passes the list as FilterOneLineInsertion says:
// left without its blanks, or refused whole with the hint. What the input
// holds (typed before, or set by the program) is never filtered again.
void InstallKeyFilter(QWidget *control, const QString &listKey, const QString &defaultText = {},
                      int position = 0);

// The characters of the key list InstallKeyFilter gave the control, if any:
// the gate of the input holds a value to them, whatever way it came in.
std::optional<QString> AllowedKeysOf(const QWidget *control);

// Whether every character of `text` (a to z in upper case) is one of `allowed`.
bool TakesOnlyAllowedKeys(const QString &allowed, const QString &text);

// Guards a one-line input: text that reaches it in one piece (the paste
// shortcut, the context menu's paste, the selection's middle click, a drop,
// an input method's commit) goes through FilterOneLineInsertion first, with
// the key list of the input's key filter if it has one. An input with a
// mask of digits takes the digits as its key list and no more characters
// than the mask has room for: a pasted text is never filtered by the mask
// into another value. The input controls guard themselves; a second call
// changes nothing.
void GuardOneLineInput(QLineEdit *edit);
