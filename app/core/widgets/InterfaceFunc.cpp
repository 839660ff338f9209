/*
 * Helpers for forms: they put icons on buttons and fill check lists and combo boxes from
 * definition texts split into items, and they read, write and clear input controls through
 * InputControl. They also swap a control's colours while it has focus, turn hex text into colours,
 * and scale and place child forms against a main window. SetFocusColor saves the control's palette
 * in dynamic properties only on its first call, and SetDefaultColor restores that palette and
 * removes the properties. While the palette is saved, SetDefaultPaletteColor writes into the saved
 * copy. FitChildForm scales the form first, then fills the main window's area or centres the form
 * on its screen.
 */
#include "core/widgets/InterfaceFunc.h"

#include "core/widgets/Components.h"
#include "core/data/Dataset.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/IniFile.h"
#include "core/widgets/InputControls.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <cmath>

// ------------------------------------------------------------ icons, lists

namespace {

QString iconPath(const QString &icon)
{
    // Builds "<ProgramFolder>/Icons/<icon>.png", e.g. icon "save" gives ".../Icons/save.png".
    return QDir(PrgConf.ProgramFolder).filePath(QStringLiteral("Icons/") + icon + QStringLiteral(".png"));
}

// A button with an icon: a push or tool button, not a check box or radio
// button (which are buttons too, but never carry the program's icons).
QAbstractButton *iconButton(QWidget *widget)
{
    if (auto *push = qobject_cast<QPushButton *>(widget))
        return push;
    if (auto *tool = qobject_cast<QToolButton *>(widget))
        return tool;
    return nullptr;
}

} // namespace

// The definition is a table of rows (button name, icon name, panel names). For each row, the first
// push or tool button with that name whose parent's name occurs in the panel list gets the icon. A
// missing file or unreadable image moves on to the next candidate widget.
void LoadButtonIcons(QWidget *form, const QString &key)
{
    if (!form)
        return;
    // Rows are split into three fields, so a row with fewer fields yields empty names that match
    // no button.
    const TDim2Arr rows = SplitTable(GetDefinition(key), 3);
    if (rows.isEmpty())
        return;
    const auto components = OwnedComponents(form);
    for (const TFeldArr &row : rows) {
        const QString &buttonName = row.value(0);
        const QString &icon = row.value(1);
        const QString &panels = row.value(2);
        for (QWidget *widget : components) {
            const QWidget *parent = widget->parentWidget();
            if (!parent || !NameOccursIn(parent->objectName(), panels))
                continue;
            QAbstractButton *button = iconButton(widget);
            if (!button || button->objectName() != buttonName)
                continue;
            const QString path = iconPath(icon);
            if (!QFile::exists(path))
                continue;
            const QPixmap pixmap(path, "PNG");
            if (pixmap.isNull())
                continue;
            button->setIcon(QIcon(pixmap));
            // The icon is shown at the image's own pixel size, not the style's default size.
            button->setIconSize(pixmap.size());
            // Only one button per row gets the icon; later buttons with the same name keep theirs.
            break;
        }
    }
}

QStringList ParseItemList(const QString &text)
{
    // Items are separated by ';' and by blanks, and quoted with '|' where
    // they hold blanks themselves. A quoted item ends at its closing quote
    // (characters right after it start the next item); a delimiter at the
    // very end adds an empty last item.
    QStringList items;
    // The definitions library answers C strings: a NUL ends the text.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype n = nul >= 0 ? nul : text.size();
    // Codes 1 to 32 count as blanks, which covers control characters and space; NUL never reaches
    // here because n stops before it.
    auto isBlank = [&text](qsizetype at) { return text.at(at).unicode() >= 1 && text.at(at).unicode() <= 32; };
    qsizetype i = 0;
    while (i < n && isBlank(i))
        ++i;
    // Example: "a;;b" gives "a", then an empty item because the unquoted loop stops at once on the
    // second ';', then "b". "|x y|" gives "x y", and "a; " gives only "a".
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('|')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('|')) {
                    // Inside quotes a doubled '|' stands for one literal '|' and does not close
                    // the item.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('|')) {
                        item += QLatin1Char('|');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i).unicode() > 32 && text.at(i) != QLatin1Char(';'))
                item += text.at(i++);
        }
        items.append(item);
        while (i < n && isBlank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(';')) {
            // Only a ';' that is the very last character adds the empty item; a ';' followed only
            // by blanks adds nothing.
            if (i + 1 == n)
                items.append(QString());
            do
                ++i;
            while (i < n && isBlank(i));
        }
    }
    return items;
}

// Unchecks and empties the list before refilling, so no old ticks or items remain. A negative
// tickIndex leaves every item unticked. Returns the new item count, or 0 for a null list.
int FillListFromDefinition(CheckListBox *list, const QString &key, int tickIndex)
{
    if (!list)
        return 0;
    list->uncheckAll();
    list->clear();
    list->setItems(ParseItemList(GetDefinition(key)));
    if (tickIndex >= 0)
        list->setChecked(tickIndex, true);
    return list->count();
}

void FillComboFromDefinition(QComboBox *combo, const QString &key, const QString &iniFile,
                             const QString &section, int itemIndex, const QString &selectText)
{
    if (!combo)
        return;
    combo->clear();
    // With an ini file given, the items come from that file's key in the section instead of from
    // the definitions.
    const QString text = iniFile.isEmpty() ? GetDefinition(key) : ProgramIniValue(key, iniFile, section);
    combo->addItems(ParseItemList(text));
    // An out-of-range itemIndex leaves nothing selected instead of clamping.
    combo->setCurrentIndex(itemIndex >= 0 && itemIndex < combo->count() ? itemIndex : -1);
    // selectText overrides itemIndex: the first item equal to it after ASCII upper-casing is
    // selected. If no item matches, nothing is selected, even when itemIndex was valid.
    if (!selectText.isEmpty()) {
        int found = -1;
        const QString wanted = UpperAscii(selectText);
        for (int i = 0; i < combo->count(); ++i) {
            if (UpperAscii(combo->itemText(i)) == wanted) {
                found = i;
                break;
            }
        }
        combo->setCurrentIndex(found);
    }
    FitDropDownWidth(combo);
}

// Widens only the popup list, never the combo itself. Example: widest item 150 px plus the 8 px
// margin gives 158, so a combo 120 px wide gets a popup at least 158 px wide. The scroll bar's
// width is added when there are more items than fit without scrolling.
void FitDropDownWidth(QComboBox *combo)
{
    if (!combo || combo->count() == 0)
        return;
    const QFontMetrics metrics(combo->font());
    int width = 0;
    for (int i = 0; i < combo->count(); ++i)
        width = qMax(width, metrics.horizontalAdvance(combo->itemText(i)));
    width += 8;
    // When every item fits in the combo's own width, the popup keeps its width.
    if (width <= combo->width())
        return;
    if (combo->count() > combo->maxVisibleItems())
        width += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    combo->view()->setMinimumWidth(width);
}

int ComboIndexOfText(const QComboBox *combo, const QString &fieldText)
{
    if (!combo)
        return -1;
    QStringList items;
    // The item texts are copied into a plain list so FindListIndex does the matching; a null combo
    // gives -1.
    items.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return FindListIndex(items, fieldText);
}

int ComboIndexOfField(const QComboBox *combo, const Dataset &dataset, const QString &fieldName)
{
    // Matches the field's value read as a string against the item texts.
    return ComboIndexOfText(combo, dataset.fieldByName(fieldName).asString());
}

// --------------------------------------------------------- control texts

QString ControlText(const QWidget *control)
{
    // Widgets that are not input controls read as an empty string.
    const InputControl *input = AsInputControl(control);
    return input ? input->inputText() : QString();
}

bool SetControlText(QWidget *control, const QString &text)
{
    // Returns false and sets nothing when the widget is not an input control.
    InputControl *input = AsInputControl(control);
    if (!input)
        return false;
    input->setInputText(text);
    return true;
}

QString GetControlTextPart(const QWidget *control, int start, int count)
{
    const QString text = ControlText(control);
    // A zero count means the whole text, trimmed; any other count takes a trimmed part starting at
    // start.
    if (count == 0)
        return TrimBlanks(text);
    return CopyTrim(text, start, count, false);
}

// --------------------------------------------------------- clearing inputs

void ClearInputs(QWidget *owner, const QString &panelName, const QString &skipNames)
{
    // With an empty panelName, every owned input is cleared. Otherwise only direct children of the
    // panel with exactly that name are cleared. Controls whose names occur in skipNames are kept.
    const auto components = OwnedComponents(owner);
    for (QWidget *widget : components) {
        if (!panelName.isEmpty()) {
            const QWidget *parent = widget->parentWidget();
            if (!parent || parent->objectName() != panelName)
                continue;
        }
        if (NameOccursIn(widget->objectName(), skipNames))
            continue;
        if (InputControl *input = AsInputControl(widget))
            input->clearInput();
    }
}

// ------------------------------------------------------------------ colours

namespace {

// Dynamic property names holding the palette from before the focus colour, whether that palette
// was set explicitly, and the earlier auto-fill state. A valid saved palette marks a control as
// focus-coloured.
const char kSavedPalette[] = "didudDefaultPalette";
const char kSavedOwnPalette[] = "didudDefaultOwnPalette";
const char kSavedAutoFill[] = "didudDefaultAutoFill";

// Controls whose visible background is their window colour rather than the
// colour of a text field.
bool paintsWindowColour(const QWidget *control)
{
    // Check boxes, radio buttons and tool buttons qualify; push buttons do not.
    return qobject_cast<const QAbstractButton *>(control) && !qobject_cast<const QPushButton *>(control);
}

} // namespace

void SetFocusColor(QWidget *control)
{
    if (!control)
        return;
    // Saving only when nothing is saved yet keeps a second call from storing the focus palette as
    // the original.
    if (!control->property(kSavedPalette).isValid()) {
        control->setProperty(kSavedPalette, QVariant::fromValue(control->palette()));
        control->setProperty(kSavedOwnPalette, control->testAttribute(Qt::WA_SetPalette));
        control->setProperty(kSavedAutoFill, control->autoFillBackground());
    }
    // The focus colour is the application's tooltip background, set for the Active and Inactive
    // groups; disabled colours stay as they were.
    const QColor info = QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase);
    QPalette palette = control->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, info);
        if (qobject_cast<QComboBox *>(control))
            palette.setColor(group, QPalette::Button, info);
        if (paintsWindowColour(control) || qobject_cast<RadioGroup *>(control))
            palette.setColor(group, QPalette::Window, info);
    }
    control->setPalette(palette);
    // Without auto-fill the Window colour set above would not be painted behind these controls.
    if (paintsWindowColour(control) || qobject_cast<RadioGroup *>(control))
        control->setAutoFillBackground(true);
}

void SetDefaultColor(QWidget *control)
{
    if (!control)
        return;
    const QVariant saved = control->property(kSavedPalette);
    // Without a saved palette there is nothing to restore, so a repeated call does nothing.
    if (!saved.isValid())
        return;
    if (control->property(kSavedOwnPalette).toBool())
        control->setPalette(saved.value<QPalette>());
    else
        control->setPalette(QPalette());
    control->setAutoFillBackground(control->property(kSavedAutoFill).toBool());
    // Clearing the properties lets the next SetFocusColor save afresh.
    control->setProperty(kSavedPalette, QVariant());
    control->setProperty(kSavedOwnPalette, QVariant());
    control->setProperty(kSavedAutoFill, QVariant());
}

void KeepReadOnlyTextReadable(QWidget *control, bool readOnly)
{
    QPalette palette = control->palette();
    // Read-only: disabled text takes the active text colour, so the text looks normal. Otherwise
    // the application's disabled text colour for this control comes back.
    const QColor wanted = readOnly ? palette.color(QPalette::Active, QPalette::Text)
                                   : QApplication::palette(control).color(QPalette::Disabled, QPalette::Text);
    // Setting the palette comes back here as a palette change: only a real
    // change sets it.
    if (palette.color(QPalette::Disabled, QPalette::Text) == wanted)
        return;
    palette.setColor(QPalette::Disabled, QPalette::Text, wanted);
    control->setPalette(palette);
}

void SetDefaultPaletteColor(QWidget *control, QPalette::ColorRole role, const QColor &colour)
{
    if (!control)
        return;
    // The colour is set in all three groups, so it holds whether the control is active, inactive
    // or disabled.
    const auto paint = [role, &colour](QPalette palette) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, colour);
        return palette;
    };
    const QVariant saved = control->property(kSavedPalette);
    if (saved.isValid()) {
        // Focused: SetDefaultColor brings back the saved palette, so the
        // colour goes there; the focus colour covers the backgrounds only.
        control->setProperty(kSavedPalette, QVariant::fromValue(paint(saved.value<QPalette>())));
        // Marking the palette as explicit makes SetDefaultColor restore it instead of resetting
        // it, which would lose the colour.
        control->setProperty(kSavedOwnPalette, true);
        // For the background roles the focus colour stays visible until focus leaves; other roles
        // such as Text also apply at once below.
        if (role == QPalette::Base || role == QPalette::Button || role == QPalette::Window)
            return;
    }
    control->setPalette(paint(control->palette()));
}

// Reads three hex pairs RRGGBB at positions 0, 2 and 4 and packs them with red in the low byte and
// blue in bits 16 to 23. Example: "FF8000" gives 255 + 128*256 + 0 = 33023. Anything after six
// characters is ignored.
quint32 HexToColor(const QString &text)
{
    auto component = [&text](int position) {
        bool ok = false;
        const QString digits = text.mid(position, 2);
        const uint value = digits.size() == 2 ? digits.toUInt(&ok, 16) : 0;
        // A pair that is short, not hex or starts with a sign throws ConversionError.
        if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
            throw ConversionError("'" + text.toStdString() + "' is not a hexadecimal colour");
        return static_cast<quint32>(value);
    };
    const quint32 red = component(0);
    const quint32 green = component(2);
    const quint32 blue = component(4);
    return red + green * 256u + blue * 65536u;
}

QColor HexToQColor(const QString &text)
{
    const quint32 value = HexToColor(text);
    // Unpacks the bytes again, e.g. 33023 becomes QColor(255, 128, 0).
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// ------------------------------------------------------ placing task windows

double ChildFormScaleFactor(int mainWidth, int mainHeight)
{
    // Forms are only shrunk, never enlarged. The smaller of the two ratios is used so the form
    // fits both ways: a main window half the reference width and three quarters its height gives
    // 0.5.
    if (mainWidth >= kReferenceWidth && mainHeight >= kReferenceHeight)
        return 1.0;
    const double rw = static_cast<double>(mainWidth) / kReferenceWidth;
    const double rh = static_cast<double>(mainHeight) / kReferenceHeight;
    return rw <= rh ? rw : rh;
}

QRect ChildFormRect(const QRect &mainGeometry)
{
    // Offsets the top-left corner and shrinks width and height by the same amounts, so the right
    // and bottom edges line up with the main window's.
    return QRect(mainGeometry.left() + kChildLeftOffset, mainGeometry.top() + kChildTopOffset,
                 mainGeometry.width() - kChildLeftOffset, mainGeometry.height() - kChildTopOffset);
}

namespace {

// Searches nested layouts recursively, so a widget inside a sub-layout counts as laid out.
bool layoutHolds(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (layoutHolds(item->layout(), widget))
            return true;
    }
    return false;
}

// Rounds to the nearest integer, half away from zero: 15 * 0.5 = 7.5 becomes 8.
int scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

void scaleFont(QWidget *widget, double factor)
{
    QFont font = widget->font();
    // Point size is scaled when set; otherwise pixel size is scaled, keeping at least 1 pixel.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, scaled(font.pixelSize(), factor)));
    widget->setFont(font);
}

void scaleSizes(QWidget *widget, double factor)
{
    const QSize minimum = widget->minimumSize();
    // A 0x0 minimum is left alone; a minimum with one non-zero side is scaled on both sides.
    if (!minimum.isNull())
        widget->setMinimumSize(scaled(minimum.width(), factor), scaled(minimum.height(), factor));
    const QSize maximum = widget->maximumSize();
    // An unbounded maximum stays unbounded instead of becoming a finite limit.
    widget->setMaximumSize(maximum.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : scaled(maximum.width(), factor),
                           maximum.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX
                                                               : scaled(maximum.height(), factor));
}

} // namespace

namespace {

// Widgets that place their children themselves (the parts of a control, the
// pages of a tab widget, the panes of a splitter): their children's
// geometry follows them and is not scaled on its own.
bool placesItsChildren(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QTabWidget *>(widget)
        || qobject_cast<const QSplitter *>(widget) || qobject_cast<const QStackedWidget *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QMainWindow *>(widget) || qobject_cast<const QToolBar *>(widget)
        || qobject_cast<const QStatusBar *>(widget);
}

} // namespace

// A factor of zero or less, or exactly 1, does nothing. Each call multiplies sizes again, so
// scaling the same form twice compounds.
void ScaleWidgetTree(QWidget *form, double factor)
{
    if (!form || factor <= 0.0 || factor == 1.0)
        return;
    scaleFont(form, factor);
    scaleSizes(form, factor);
    // Every descendant is visited, including children of self-placing widgets; those keep their
    // geometry but still get their fonts and size limits scaled.
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Separate windows among the children keep their own size.
        if (widget->isWindow())
            continue;
        // Widgets without a font of their own take the scaled one from the form.
        if (widget->testAttribute(Qt::WA_SetFont))
            scaleFont(widget, factor);
        scaleSizes(widget, factor);
        // Positions set in the designer: widgets that no layout and no
        // self-placing parent manages.
        const QWidget *parent = widget->parentWidget();
        if (parent && !placesItsChildren(parent) && !layoutHolds(parent->layout(), widget)) {
            const QRect g = widget->geometry();
            widget->setGeometry(scaled(g.x(), factor), scaled(g.y(), factor), scaled(g.width(), factor),
                                scaled(g.height(), factor));
        }
    }
    // The form's own size is scaled last, after its children.
    form->resize(scaled(form->width(), factor), scaled(form->height(), factor));
}

void FitChildForm(QWidget *form, QWidget *mainWindow, bool fill)
{
    if (!form)
        return;
    // Without a main window the form keeps its size.
    if (mainWindow) {
        const QRect main = mainWindow->geometry();
        ScaleWidgetTree(form, ChildFormScaleFactor(main.width(), main.height()));
    }
    if (fill) {
        PlaceChildForm(form, mainWindow);
        return;
    }
    // Falls back to the primary screen when the form has none yet, and centres the whole frame,
    // title bar included, in the screen's available area.
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = form->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form->move(frame.topLeft());
    }
}

void PlaceChildForm(QWidget *form, QWidget *mainWindow, const QRect &area)
{
    if (!form)
        return;
    // The main window's geometry wins; area is used only when there is no main window.
    const QRect main = mainWindow ? mainWindow->geometry() : area;
    form->setGeometry(ChildFormRect(main));
}
