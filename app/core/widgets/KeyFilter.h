#pragma once
// Key filters of code and number edits: a definition character list (such
// as WZIFF, the digits with Backspace and Enter) names the keys an edit
// accepts; any other character key is refused with a hint.

#include <QChar>
#include <QString>

class QWidget;

// The key is allowed when its upper-case form (a to z) occurs in `allowed`.
// A refused key becomes the null character and the hint
// "Nur folgende Eingaben erlaubt: " with the allowed characters is shown
// (kind H). Returns whether the key was allowed.
bool FilterKey(const QString &allowed, QChar &key);

// The key-press step of code and number edits: a masked edit or an editable
// combo box (exactly those classes) whose text is blank first gets
// `defaultText`, with the cursor at `position` (0-based); then, when
// `listKey` is not empty, FilterKey with that definition's character list.
void FilterEditKey(const QString &defaultText, QWidget *control, QChar &key, int position,
                   const QString &listKey);

// Hooks FilterEditKey to the key presses of `control`. Only keys that type a
// character are filtered (Backspace and Enter count as characters, as in the
// lists); navigation and editing keys (Tab, arrows, Home, End, Delete, Esc,
// function keys) and shortcuts with Ctrl, Alt or Meta always pass. Text that
// arrives without a key press (pasted, dropped) loses the characters the
// list does not allow, with the hint.
void InstallKeyFilter(QWidget *control, const QString &listKey, const QString &defaultText = {},
                      int position = 0);
