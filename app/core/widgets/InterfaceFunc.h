#pragma once
// Definition-driven interface services: what the windows take from the
// definition lists (button icons, list and combo items, the combo item a field
// names), clearing a panel's inputs, the focus colour, and scaling and placing
// a task window over the main window.

#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QColor;
class QComboBox;
class QWidget;
class CheckListBox;
class Dataset;

// A text that should be a number and is not (a conversion
// error); reaches the application's exception handler.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------ icons, lists

// Gives the form's buttons the icons of the button list `key` (rows
// button|icon|panel|): for each row the first owned push or tool button whose
// name equals the row's button (same case) and whose parent's name occurs
// within the row's panel field gets ProgramFolder/Icons/<icon>.png; a missing
// file leaves the button alone and the search goes on. Nothing is reported.
void LoadButtonIcons(QWidget *form, const QString &key);

// The items of an item list: ";" separates, "|" quotes ("||" inside stands
// for "|"), blanks between items are skipped, an unquoted item ends at a
// blank or ";".
QStringList ParseItemList(const QString &text);

// Unticks and clears the list, fills it from the item list `key`, ticks item
// `tickIndex` (-1: none). Returns the number of items.
int FillListFromDefinition(CheckListBox *list, const QString &key, int tickIndex);

// Fills the combo from the item list `key`, or, when `iniFile` is not empty,
// from the value of `key` in `section` of that ini file in the program
// folder; selects `itemIndex` (-1: none), then `selectText` (ignoring case)
// when it is not empty; widens the drop-down.
void FillComboFromDefinition(QComboBox *combo, const QString &key, const QString &iniFile,
                             const QString &section, int itemIndex, const QString &selectText);

// Widens the combo's drop-down list to its widest item (+8 px, + the scroll
// bar when the list scrolls) when that is wider than the combo itself.
void FitDropDownWidth(QComboBox *combo);

// The index of the first item that begins with the trimmed `fieldText`
// (ignoring case of a to z, accelerator marks and blanks); -1 for none or an
// empty text.
int ComboIndexOfText(const QComboBox *combo, const QString &fieldText);
// ComboIndexOfText with the text of the dataset's field (name without regard
// to case; an unknown field throws).
int ComboIndexOfField(const QComboBox *combo, const Dataset &dataset, const QString &fieldName);

// --------------------------------------------------------- control texts

// The text of an input control (InputControl::inputText): a memo's line
// breaks as CR LF, a combo's kept text of an unmatched lookup included.
// Empty for a widget that is no input control.
QString ControlText(const QWidget *control);
// Sets that text; returns false for a widget that is no input control.
bool SetControlText(QWidget *control, const QString &text);

// count 0: the control's text, trimmed. Otherwise CopyTrim(text, start,
// count): accelerator marks removed, trimmed, `count` characters from the
// 1-based `start` (-1: to the end), trimmed again.
QString GetControlTextPart(const QWidget *control, int start, int count);

// --------------------------------------------------------- clearing inputs

// Clears the input controls the owner owns, each as a new record starts
// (InputControl::clearInput): with a panel name only those whose parent has
// exactly that name; a control whose trimmed name occurs within `skipNames`
// is left alone. Widgets that are no input controls stay.
void ClearInputs(QWidget *owner, const QString &panelName, const QString &skipNames);

// ------------------------------------------------------------------ colours

// The control's background becomes the tooltip background colour.
void SetFocusColor(QWidget *control);
// The control's background becomes what it was before SetFocusColor.
void SetDefaultColor(QWidget *control);
// Sets a colour the control shows while it has no focus (a background that
// tells a state, a warning's text colour). While the control has the focus
// the focus background stays, and the colour shows once it is left.
void SetDefaultPaletteColor(QWidget *control, QPalette::ColorRole role, const QColor &colour);

// A read-only control shows a value the program computed on its own colour
// (sky blue, cream); on a disabled panel its text keeps the colour it has on
// an enabled one, where the style would grey it until it could hardly be
// read. An editable control keeps the style's grey for disabled text.
void KeepReadOnlyTextReadable(QWidget *control, bool readOnly);

// "RRGGBB" as the colour value red + green * 256 + blue * 65536. Throws
// ConversionError for a text that is not six hexadecimal digits there.
quint32 HexToColor(const QString &text);
// The same colour as a QColor.
QColor HexToQColor(const QString &text);

// ------------------------------------------------------ placing task windows

// Reference size of the main window below which task windows are scaled.
inline constexpr int kReferenceWidth = 1366;
inline constexpr int kReferenceHeight = 768;
// Where a task window lies over the main window.
inline constexpr int kChildTopOffset = 125;
inline constexpr int kChildLeftOffset = 3;

// The factor by which a task window is scaled for a main window of that
// size: 1 when it is at least 1366 x 768, else the smaller of
// width / 1366 and height / 768.
double ChildFormScaleFactor(int mainWidth, int mainHeight);
// The rectangle a task window takes over a main window at `mainGeometry`:
// 125 px below its top, 3 px in from its left, its height less 125 and its
// width less 3.
QRect ChildFormRect(const QRect &mainGeometry);

// Scales fonts, fixed sizes and the positions of widgets that no layout
// manages by `factor`.
void ScaleWidgetTree(QWidget *form, double factor);

// Called when a task window is shown: scales it down for a small main window;
// with `fill` lays it over the main window (PlaceChildForm), otherwise
// centres it on the screen. The window is not maximised: a maximised window
// ignores the placement, and the placement is what the windows rely on.
void FitChildForm(QWidget *form, QWidget *mainWindow, bool fill);
// Lays the task window over the main window's work area (ChildFormRect).
// `area` is not read when a main window is given.
void PlaceChildForm(QWidget *form, QWidget *mainWindow, const QRect &area = {});
