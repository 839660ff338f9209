// The interface services: icons and lists from the definitions, clearing a
// panel's inputs, colours, placing task windows, and the operating-system
// services (home folder, file choice, cursor, deleting a folder tree).
#include "core/widgets/Components.h"
#include "core/services/DllFunc.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/OsServices.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/struktur.h"

#include "c_locale_run.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>



namespace {

// Restores the program folder after a test changed it.
struct ProgramFolder {
    // Keeps the folder it replaces, so the destructor can put it back even when an assertion
    // leaves the test early.
    explicit ProgramFolder(const QString &folder)
        : previous(PrgConf.ProgramFolder)
    {
        PrgConf.ProgramFolder = folder;
    }
    ~ProgramFolder() { PrgConf.ProgramFolder = previous; }
    QString previous;
};

// Sets an environment variable for the lifetime of the object.
struct EnvVar {
    // `had` is read before the variable is overwritten. qgetenv gives an empty array both for an
    // unset variable and for one set to empty, so `had` is what decides in the destructor between
    // restoring and unsetting.
    EnvVar(const char *name, const QByteArray &value)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (had)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }
    const char *name;
    bool had;
    QByteArray previous;
};

// Makes a named container with its own vertical layout, so that child() can place widgets in it.
// The container joins the parent's layout only when the parent has one; otherwise it is only
// parented.
QWidget *panel(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    new QVBoxLayout(widget);
    if (parent->layout())
        parent->layout()->addWidget(widget);
    return widget;
}

// Creates a widget of type T under parent with the given object name. Like panel(), it adds the
// widget to the parent's layout only if that layout exists.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    auto *widget = new T(parent);
    widget->setObjectName(name);
    if (parent->layout())
        parent->layout()->addWidget(widget);
    return widget;
}

// ------------------------------------------------------------------ icons

TEST(LoadButtonIcons, GivesTheListedButtonItsIconFromTheProgramFolder)
{
    RealDefinitions definitions;
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Icons")));
    // The real icon comes from the build's binary folder, so the lookup under the temporary
    // program folder finds a loadable PNG.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DIDUD_BIN_DIR "/Icons/Close.png"),
                            folder.filePath(QStringLiteral("Icons/Close.png"))));
    ProgramFolder program(folder.path() + QLatin1Char('/'));
    MessageRecorder messages{MessageAnswer::No};

    QWidget form;
    new QVBoxLayout(&form);
    // The expectations below tie the BTNMAIN icons to a button under pSpeedIcons. A button with
    // the same name under another panel, and a label with that name, both stay without an image.
    QWidget *speedIcons = panel(&form, QStringLiteral("pSpeedIcons"));
    QWidget *other = panel(&form, QStringLiteral("pOther"));
    // Created before the real button, so a match on object name alone would find these first.
    auto *wrongPanel = child<QPushButton>(other, QStringLiteral("bbtnClose"));
    auto *notAButton = child<QLabel>(speedIcons, QStringLiteral("bbtnClose"));
    auto *close = child<QPushButton>(speedIcons, QStringLiteral("bbtnClose"));
    // Expected: the button's icon is set from Icons/Close.png, at 24 by 24 pixels.
    LoadButtonIcons(&form, QStringLiteral("BTNMAIN"));
    EXPECT_FALSE(close->icon().isNull());
    EXPECT_EQ(close->iconSize(), QSize(24, 24));
    EXPECT_TRUE(wrongPanel->icon().isNull());
    EXPECT_TRUE(notAButton->pixmap().isNull());

    // Without the file the button keeps no icon, and nothing is reported.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("Icons/Close.png"))));
    // A fresh button of the same name; renaming the first one below makes this one the match for
    // the second load.
    auto *second = child<QPushButton>(speedIcons, QStringLiteral("bbtnClose"));
    close->setObjectName(QStringLiteral("bbtnOld"));
    LoadButtonIcons(&form, QStringLiteral("BTNMAIN"));
    EXPECT_TRUE(second->icon().isNull());
    // A missing icon file is passed over without a message; the recorder would hold one otherwise.
    EXPECT_TRUE(messages.isEmpty());
}

TEST(LoadButtonIcons, EveryIconOfTheButtonListsIsBuilt)
{
    RealDefinitions definitions;
    // Each listed key is a button table in the definitions.
    const QStringList keys = {"BTNMAIN", "BTNGRID", "BTNANB", "BTNZFA", "BTNA2C", "BTNANW",
                              "BTNBET",  "BTNDG",   "BTNEK",  "BTNDBLZ", "BTNINFO", "BTNKULT",
                              "BTNMASS", "BTNPSM",  "BTNTEC", "BTNKART"};
    int icons = 0;
    for (const QString &key : keys) {
        // Each definition is split into rows of three fields. Field 1 of each row is the icon's
        // base name under Icons, with .png appended.
        const TDim2Arr rows = SplitTable(GetDefinition(key), 3);
        EXPECT_FALSE(rows.isEmpty()) << key.toStdString();
        for (const TFeldArr &row : rows) {
            const QString path = QStringLiteral(DIDUD_BIN_DIR "/Icons/") + row.value(1) + QStringLiteral(".png");
            EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
            ++icons;
        }
    }
    // Keeps the test from passing when the tables come back short or empty, since then the inner
    // loop checks almost nothing.
    EXPECT_GT(icons, 60);
}

// ------------------------------------------------------------------ lists

TEST(ParseItemList, ReadsTheDelimitedItemLists)
{
    // Bars quote an item and may hold spaces; a doubled bar inside quotes is a literal bar.
    // Unquoted spaces split items like semicolons do. Empty items between or after semicolons are
    // kept, and empty text gives no items.
    const struct {
        const char *text;
        QStringList items;
    } cases[] = {
        {"|2009|;|2010|", {"2009", "2010"}},
        {"|a b|;c", {"a b", "c"}},
        {"a b;c", {"a", "b", "c"}},
        {"  |x||y| ;  z", {"x|y", "z"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a", ""}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseItemList(QString::fromLatin1(c.text)), c.items);
    }
}

TEST(FillFromDefinition, FillsTheCropYearsAndTicksAnItem)
{
    RealDefinitions definitions;
    QComboBox combo;
    // No index and no text: the combo is filled from WJAHR, starting with 2009, and nothing is
    // selected.
    FillComboFromDefinition(&combo, QStringLiteral("WJAHR"), QString(), QString(), -1, QString());
    ASSERT_GT(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("2009"));
    EXPECT_EQ(combo.currentIndex(), -1);
    // Index 0 is passed, yet 2012 ends up selected, so the given text decides over the index.
    FillComboFromDefinition(&combo, QStringLiteral("WJAHR"), QString(), QString(), 0, QStringLiteral("2012"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("2012"));

    CheckListBox list;
    // The list gets as many items as the combo and returns that count; only index 2 is ticked.
    const int count = FillListFromDefinition(&list, QStringLiteral("WJAHR"), 2);
    EXPECT_EQ(count, combo.count());
    EXPECT_TRUE(list.isChecked(2));
    EXPECT_FALSE(list.isChecked(1));
    // An unknown key fills nothing and returns 0, without failing.
    EXPECT_EQ(FillListFromDefinition(&list, QStringLiteral("NOSUCHKEY"), -1), 0);
}

TEST(FillFromDefinition, TakesTheItemsFromAnIniFileInTheProgramFolder)
{
    QTemporaryDir folder;
    {
        QFile ini(folder.filePath(QStringLiteral("ZEDeza.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Section Listen, key Jahre: three bar-quoted years that the fill call reads from this
        // file in the program folder.
        ini.write("[Listen]\nJahre=|2020|;|2021|;|2022|\n");
    }
    ProgramFolder program(folder.path() + QLatin1Char('/'));
    QComboBox combo;
    // The items come from the INI file rather than the definitions, and the text 2021 selects the
    // second item, index 1.
    FillComboFromDefinition(&combo, QStringLiteral("Jahre"), QStringLiteral("ZEDeza.ini"), QStringLiteral("Listen"),
                            -1, QStringLiteral("2021"));
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(FitDropDownWidth, WidensOnlyForItemsWiderThanTheCombo)
{
    QComboBox combo;
    combo.resize(300, 25);
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    // With two short items in a 300-pixel combo, the drop-down's minimum width must stay
    // untouched.
    const int before = combo.view()->minimumWidth();
    FitDropDownWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(), before);

    const QString wide(60, QLatin1Char('W'));
    combo.addItem(wide);
    // The expected width is the widest item's text advance plus 8 pixels of padding.
    const int text = QFontMetrics(combo.font()).horizontalAdvance(wide) + 8;
    FitDropDownWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(), text);

    // Three items with only two visible means the list scrolls, so the scroll bar's width is added
    // on top of text+8.
    combo.setMaxVisibleItems(2);
    FitDropDownWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(),
              text + combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo));
}

TEST(ComboTexts, IndexOfAFieldTextAndPartsOfAControlsText)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("120 Winterweizen"), QStringLiteral("12 Kalk"), QStringLiteral("&Hafer")});
    // Both items contain 12, and index 0 comes back, so the first match wins: 120 Winterweizen
    // before 12 Kalk.
    EXPECT_EQ(ComboIndexOfText(&combo, QStringLiteral("12")), 0);
    // The search text is trimmed and compared without regard to case.
    EXPECT_EQ(ComboIndexOfText(&combo, QStringLiteral(" 12 kalk ")), 1);
    // The accelerator marker in &Hafer is ignored, so haf matches it.
    EXPECT_EQ(ComboIndexOfText(&combo, QStringLiteral("haf")), 2);
    EXPECT_EQ(ComboIndexOfText(&combo, QString()), -1);
    EXPECT_EQ(ComboIndexOfText(&combo, QStringLiteral("9")), -1);

    MaskEdit edit;
    edit.setText(QStringLiteral("  Dr&&Co &Kalk  "));
    // Length 0 returns the whole trimmed text with its & markers as they are.
    EXPECT_EQ(GetControlTextPart(&edit, 1, 0), QStringLiteral("Dr&&Co &Kalk"));
    EXPECT_EQ(GetControlTextPart(&edit, 1, 2), QStringLiteral("Dr"));
    // A real part is taken with 1-based positions from the text with markers resolved. && becomes
    // & and a lone & drops, giving Dr&Co Kalk, whose rest from position 3 is &Co Kalk.
    EXPECT_EQ(GetControlTextPart(&edit, 3, -1), QStringLiteral("&Co Kalk"));
}

// --------------------------------------------------------- clearing inputs

TEST(ClearInputs, ClearsThePanelsInputsByClassExceptTheSkippedOnes)
{
    QWidget form;
    new QVBoxLayout(&form);
    QWidget *central = panel(&form, QStringLiteral("pA2CZentral"));
    auto *year = child<SpinEdit>(central, QStringLiteral("seA2CJahr"));
    auto *number = child<SpinEdit>(central, QStringLiteral("seA2CNr"));
    auto *amount2 = child<FloatSpinEdit>(central, QStringLiteral("fseA2CBetrag"));
    amount2->setDecimals(2);
    auto *amount4 = child<FloatSpinEdit>(central, QStringLiteral("fseA2CFl"));
    amount4->setDecimals(4);
    auto *amount0 = child<FloatSpinEdit>(central, QStringLiteral("fseA2CStk"));
    amount0->setDecimals(0);
    auto *calc = child<CalcEdit>(central, QStringLiteral("ceA2CWert"));
    auto *text = child<MaskEdit>(central, QStringLiteral("meA2CRegNr"));
    auto *combo = child<ComboBox>(central, QStringLiteral("cbA2CArt"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto *memo = child<MemoEdit>(central, QStringLiteral("memA2CBem"));
    auto *date = child<DateEdit>(central, QStringLiteral("deA2CDat"));
    auto *check = child<CheckBox>(central, QStringLiteral("chbA2CAlle"));
    auto *radio = child<RadioGroup>(central, QStringLiteral("rgA2CFormat"));
    radio->setItems({QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("pdf")});
    auto *list = child<ListBox>(central, QStringLiteral("lbA2CListe"));
    auto *checks = child<CheckListBox>(central, QStringLiteral("clbA2CListen"));
    auto *plainEdit = child<QLineEdit>(central, QStringLiteral("edA2CInfo"));
    QWidget *elsewhere = panel(&form, QStringLiteral("pA2CUnten"));
    auto *outside = child<MaskEdit>(elsewhere, QStringLiteral("meA2COutside"));
    // A frame's own inputs belong to the frame, not to the window.
    QWidget *frame = panel(central, QStringLiteral("frGrid"));
    // Marking the frame as an owner puts its inputs out of reach of ClearInputs on the window, as
    // the checks below show.
    MarkComponentOwner(frame);
    auto *frameEdit = child<MaskEdit>(frame, QStringLiteral("meGrRec"));

    year->setText(QStringLiteral("2024"));
    number->setText(QStringLiteral("7"));
    amount2->setText(QStringLiteral("1,50"));
    amount4->setText(QStringLiteral("1,5000"));
    amount0->setText(QStringLiteral("3"));
    calc->setText(QStringLiteral("9,99"));
    text->setText(QStringLiteral("276031234"));
    combo->setCurrentIndex(1);
    memo->setText(QStringLiteral("x"));
    date->setText(QStringLiteral("01.02.2024"));
    check->setChecked(true);
    radio->setItemIndex(2);
    list->addItems({QStringLiteral("x"), QStringLiteral("y")});
    checks->setItems({QStringLiteral("x"), QStringLiteral("y")});
    checks->setChecked(1, true);
    plainEdit->setText(QStringLiteral("bleibt"));
    outside->setText(QStringLiteral("bleibt"));
    frameEdit->setText(QStringLiteral("1/4"));

    // Clears the inputs under panel pA2CZentral, except seA2CJahr.
    ClearInputs(&form, QStringLiteral("pA2CZentral"), QStringLiteral("seA2CJahr"));
    EXPECT_EQ(year->text(), QStringLiteral("2024"));
    // Each input class has its own empty state. Spin edits show 0; float spin edits show zero with
    // their own number of decimals. The combo loses its selection, the radio group falls back to
    // item 0, and the list box empties. The check list keeps its items but unticks them.
    EXPECT_EQ(number->text(), QStringLiteral("0"));
    EXPECT_EQ(amount2->text(), QStringLiteral("0,00"));
    EXPECT_EQ(amount4->text(), QStringLiteral("0,0000"));
    // With 0 decimals the empty value still keeps its decimal comma.
    EXPECT_EQ(amount0->text(), QStringLiteral("0,"));
    EXPECT_EQ(calc->text(), QStringLiteral("0,00"));
    EXPECT_EQ(text->text(), QString());
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(memo->text(), QString());
    EXPECT_EQ(date->text(), QString());
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(radio->itemIndex(), 0); // the first item, not none
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(checks->count(), 2);
    EXPECT_FALSE(checks->isChecked(1));
    // A plain QLineEdit is not one of the cleared classes and keeps its text.
    EXPECT_EQ(plainEdit->text(), QStringLiteral("bleibt"));
    EXPECT_EQ(outside->text(), QStringLiteral("bleibt"));
    EXPECT_EQ(frameEdit->text(), QStringLiteral("1/4"));

    // Without a panel name every input of the window, still not the frame's.
    ClearInputs(&form, QString(), QString());
    // The skipped name only applied to the first call; here the year is cleared too, and so is the
    // input in the other panel.
    EXPECT_EQ(year->text(), QStringLiteral("0"));
    EXPECT_EQ(outside->text(), QString());
    EXPECT_EQ(frameEdit->text(), QStringLiteral("1/4"));
}

TEST(Components, OwnedComponentsAreFoundByNameWithoutRegardToCase)
{
    QWidget form;
    new QVBoxLayout(&form);
    QWidget *p = panel(&form, QStringLiteral("pKopf"));
    auto *edit = child<FloatSpinEdit>(p, QStringLiteral("fseKAEha"));
    QWidget *frame = panel(&form, QStringLiteral("frGrid"));
    MarkComponentOwner(frame);
    child<MaskEdit>(frame, QStringLiteral("meGrRec"));
    // Lookup ignores case. The frame itself is found, but its own inputs are not.
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("FSEkaeHA")), edit);
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("frGrid")), frame);
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("meGrRec")), nullptr);
    EXPECT_EQ(FindOwnedComponent(&form, QString()), nullptr);
    // The spin edit's inner line edit is a part, not a component.
    for (QWidget *w : OwnedComponents(&form))
        EXPECT_NE(w->parentWidget(), edit);
    // An empty name never occurs. The name is trimmed before being searched for inside the other
    // text.
    EXPECT_FALSE(NameOccursIn(QString(), QStringLiteral("abc")));
    EXPECT_TRUE(NameOccursIn(QStringLiteral(" pKDg "), QStringLiteral("pKDgLBtn")));
}

// ------------------------------------------------------------------ colours

TEST(HexToColor, ReadsRedGreenBlueIntoTheColourValue)
{
    // Red goes into the lowest byte: FF0000 gives 255 (0x0000FF). Blue goes into the highest:
    // 0000FF gives 16711680 (0xFF0000).
    EXPECT_EQ(HexToColor(QStringLiteral("FF0000")), 255u);
    EXPECT_EQ(HexToColor(QStringLiteral("0000FF")), 16711680u);
    EXPECT_EQ(HexToColor(QStringLiteral("00ff00")), 65280u);
    EXPECT_EQ(HexToQColor(QStringLiteral("C0C0C0")), QColor(192, 192, 192));
    // Non-hex digits and a string shorter than six digits both throw ConversionError; no colour
    // value is returned.
    EXPECT_THROW(HexToColor(QStringLiteral("GG0000")), ConversionError);
    EXPECT_THROW(HexToColor(QStringLiteral("FF00")), ConversionError);
}

TEST(FocusColour, SetAndRestore)
{
    QLineEdit edit;
    QPalette own = edit.palette();
    own.setColor(QPalette::Base, QColor(1, 2, 3));
    edit.setPalette(own);
    // Focus colour is the application palette's tooltip background, set as the edit's Base.
    SetFocusColor(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::ToolTipBase));
    // The edit's own Base (1,2,3), set before focus, comes back. So the previous colour is
    // restored, not the application default.
    SetDefaultColor(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(1, 2, 3));
}

// ------------------------------------------------------ placing task windows

TEST(FitChildForm, ScaleFactorForSmallMainWindows)
{
    // The expected values fit the smaller of width/1366 and height/768, never above 1. For
    // 1024x768 that is 0.75 from the width; for 1366x600 it is 600/768 from the height.
    EXPECT_DOUBLE_EQ(ChildFormScaleFactor(1024, 768), 1024.0 / 1366.0);
    EXPECT_DOUBLE_EQ(ChildFormScaleFactor(1366, 600), 600.0 / 768.0);
    EXPECT_DOUBLE_EQ(ChildFormScaleFactor(1400, 800), 1.0);
    EXPECT_DOUBLE_EQ(ChildFormScaleFactor(1366, 768), 1.0);
}

TEST(PlaceChildForm, LiesOverTheMainWindowBelowItsBars)
{
    // The form starts 3 pixels in and 125 pixels down, and keeps the remaining size: 1366-3 by
    // 768-125.
    EXPECT_EQ(ChildFormRect(QRect(0, 0, 1366, 768)), QRect(3, 125, 1363, 643));
    QWidget main;
    main.setGeometry(10, 20, 1400, 900);
    QWidget form;
    PlaceChildForm(&form, &main);
    // Offsets are added to the main window's position: 10+3 and 20+125, with a size of 1400-3 by
    // 900-125.
    EXPECT_EQ(form.geometry(), QRect(13, 145, 1397, 775));
}

TEST(FitChildForm, ScalesFontsAndFixedSizesForASmallMainWindow)
{
    QWidget main;
    main.setGeometry(0, 0, 683, 768); // half the reference width
    QWidget form;
    QFont font = form.font();
    font.setPointSizeF(10.0);
    form.setFont(font);
    auto *loose = new QLabel(QStringLiteral("frei"), &form);
    loose->setGeometry(100, 40, 200, 20);
    form.resize(800, 600);
    FitChildForm(&form, &main, true);
    // 683 is half of 1366, so the factor is 0.5 and the 10-point font becomes 5.
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), 5.0);
    // A widget placed by hand has position and size scaled by the same 0.5: 100,40,200,20 becomes
    // 50,20,100,10.
    EXPECT_EQ(loose->geometry(), QRect(50, 20, 100, 10));
    // The form itself is then placed as in PlaceChildForm: 683-3 by 768-125.
    EXPECT_EQ(form.geometry(), QRect(3, 125, 680, 643));
}

// ---------------------------------------------------------- system services

TEST(OsServices, HomeFolderWithSeparatorButNeverTheRoot)
{
    QTemporaryDir home;
    {
        EnvVar env("HOME", QFile::encodeName(home.path()));
        // The home folder comes back cleaned and with a trailing slash.
        EXPECT_EQ(GetSpecialFolderPath(), QDir::cleanPath(home.path()) + QStringLiteral("/"));
    }
    {
        EnvVar env("HOME", "/");
        // A home folder of / gives an empty result rather than the root.
        EXPECT_EQ(GetSpecialFolderPath(), QString());
    }
    EXPECT_EQ(PathSeparator(), QStringLiteral("/"));
}

TEST(OsServices, DeleteFolderTreeRemovesNestedFolders)
{
    QTemporaryDir temp;
    const QString root = temp.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b/c")));
    std::ofstream(QFile::encodeName(root + QStringLiteral("/a/b/c/f.xml")).constData()) << "x";
    std::ofstream(QFile::encodeName(root + QStringLiteral("/top.txt")).constData()) << "x";
    // Nested folders and files, at the top and three levels down, all go in one call, which
    // reports success.
    EXPECT_TRUE(DeleteFolderTree(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    // Once the folder is gone, a second call reports failure.
    EXPECT_FALSE(DeleteFolderTree(root)); // nothing there any more
}

TEST(OsServices, DeleteFolderTreeNeverFollowsALinkOutOfTheTree)
{
    namespace fs = std::filesystem;
    QTemporaryDir temp;
    const QString outside = temp.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/deep")));
    std::ofstream(QFile::encodeName(outside + QStringLiteral("/keep.txt")).constData()) << "keep";
    std::ofstream(QFile::encodeName(outside + QStringLiteral("/deep/keep2.txt")).constData()) << "keep";
    const QString tree = temp.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/sub")));
    // A link to a folder outside the tree, placed two levels deep; removing the tree must delete
    // the link and not walk into its target.
    fs::create_directory_symlink(QFile::encodeName(outside).constData(),
                                 QFile::encodeName(tree + QStringLiteral("/sub/link")).constData());
    // A link to a file outside; only the link goes.
    fs::create_symlink(QFile::encodeName(outside + QStringLiteral("/keep.txt")).constData(),
                       QFile::encodeName(tree + QStringLiteral("/filelink")).constData());
    // Afterwards both files outside must still exist.
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/deep/keep2.txt")));

    // A link given as the folder itself goes; its target stays.
    const QString link = temp.filePath(QStringLiteral("link"));
    fs::create_directory_symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData());
    // A link passed as the root is removed as a link. The target folder and its contents stay.
    EXPECT_TRUE(DeleteFolderTree(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/deep/keep2.txt")));
}

TEST(OsServices, DeleteFolderTreeKeepsTheFolderWhenAPartCannotGo)
{
    // File permissions do not stop the superuser, so the failing removal this test needs could not
    // happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may delete anything";
    QTemporaryDir temp;
    const QString root = temp.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/locked")));
    std::ofstream(QFile::encodeName(root + QStringLiteral("/locked/f")).constData()) << "x";
    // Without write permission on locked, its file cannot be removed. The call must then fail and
    // leave the root in place.
    QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(DeleteFolderTree(root));
    EXPECT_TRUE(QFileInfo::exists(root));
    // Write permission is given back so QTemporaryDir can remove the folder afterwards.
    QFile::setPermissions(root + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OsServices, SpreadsheetProgIdsMeanLibreOfficeOnThePath)
{
    QTemporaryDir bin;
    // An executable file named soffice on PATH is all the check looks for; the script only needs
    // to exist and be executable.
    const QString soffice = bin.filePath(QStringLiteral("soffice"));
    {
        QFile file(soffice);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    QFile::setPermissions(soffice, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        EnvVar path("PATH", QFile::encodeName(bin.path()));
        // Both spreadsheet ids count as registered when soffice is found. The third id does not
        // count even then.
        EXPECT_TRUE(IsProgIdRegistered(QStringLiteral("com.sun.star.ServiceManager")));
        EXPECT_TRUE(IsProgIdRegistered(QStringLiteral("Excel.Application")));
        EXPECT_FALSE(IsProgIdRegistered(QStringLiteral("Word.Application")));
    }
    {
        QTemporaryDir empty;
        EnvVar path("PATH", QFile::encodeName(empty.path()));
        // With a PATH that holds no soffice, the same id is not registered.
        EXPECT_FALSE(IsProgIdRegistered(QStringLiteral("Excel.Application")));
    }
}

TEST(OsServices, ChooseFileOrFolderReturnsTheChoiceOrNothing)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kulturen.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Pairs of name|pattern become Qt's Name (pattern) filters, joined by ;; when there are
    // several.
    EXPECT_EQ(QtFileFilter(QStringLiteral("Csv|*.csv")), QStringLiteral("Csv (*.csv)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Csv|*.csv|Alle|*.*")), QStringLiteral("Csv (*.csv);;Alle (*.*)"));

    // ChooseFileOrFolder blocks in the dialog's own event loop. A zero timer queued before the
    // call therefore fires while the dialog is up, and can answer it.
    auto answer = [](const QString &select) {
        QTimer::singleShot(0, [select] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (select.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(select);
                // accept is called through the meta-object because QFileDialog declares it
                // protected.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
    };
    // The answer is queued for the next dialog, so it has to come before each ChooseFileOrFolder
    // call.
    answer(file);
    EXPECT_EQ(ChooseFileOrFolder(false, QStringLiteral("Csv|*.csv"), folder.path(),
                                 FileDialogOption::FileMustExist),
              file);
    answer(QString());
    // A cancelled dialog gives an empty string.
    EXPECT_EQ(ChooseFileOrFolder(false, QStringLiteral("Csv|*.csv"), folder.path()), QString());
    answer(folder.path());
    // In folder mode the chosen folder itself comes back.
    EXPECT_EQ(ChooseFileOrFolder(true, QString(), folder.path()), folder.path());
}

// What the next file dialog shows as soon as it is up; the dialog is then
// cancelled.
struct DialogView {
    QString folder;
    QString fileName;
};
DialogView ChooseAndLook(const QString &initialFolder)
{
    DialogView view;
    // view is captured by reference. This is fine because the timer fires inside the blocking call
    // below, before ChooseAndLook returns.
    QTimer::singleShot(0, [&view] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        view.folder = dialog->directory().absolutePath();
        // Reads the file-name field by its object name in Qt's widget-based file dialog.
        view.fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        dialog->reject();
    });
    // The returned choice is ignored, since the dialog is always cancelled.
    ChooseFileOrFolder(false, QStringLiteral("ZIP-Datei|*.zip"), initialFolder, FileDialogOption::FileMustExist);
    return view;
}

TEST(OsServices, FileDialogsStartInAFolderThatExistsWithNoFileNameFilledIn)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString other = root.filePath(QStringLiteral("Andere"));
    QDir().mkpath(data);
    QDir().mkpath(other);
    const QString previousData = PrgConf.DataFolder;
    PrgConf.DataFolder = data;
    const auto restore = qScopeGuard([previousData] { PrgConf.DataFolder = previousData; });

    // A folder named after the registration number that was never made: not
    // a file name in a folder somewhere above it.
    const QString missing = data + QStringLiteral("/antragsdaten/1234567890");
    // The missing folder is replaced by the data folder, and its last part is not put into the
    // file-name field.
    DialogView view = ChooseAndLook(missing);
    EXPECT_EQ(view.folder, data);
    EXPECT_EQ(view.fileName, QString());
    // No folder given (the crop import): the data folder, not the working folder.
    EXPECT_EQ(ChooseAndLook(QString()).folder, data);
    // A folder that exists is used as given.
    EXPECT_EQ(ChooseAndLook(other).folder, other);

    // Once the user chose something elsewhere, that folder comes before the
    // data folder.
    QTimer::singleShot(0, [other] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(other);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Accepting other in folder mode makes it the last chosen folder, and later start folders
    // depend on it.
    EXPECT_EQ(ChooseFileOrFolder(true, QString(), data), other);
    // For a folder that does not exist, the last chosen folder comes before the data folder.
    EXPECT_EQ(FileDialogStartFolder(missing), other);
    // A folder that exists still wins over the last chosen one.
    EXPECT_EQ(FileDialogStartFolder(data), data);

    // Neither the last folder nor the data folder is there any more: home.
    root.remove();
    // With both the last folder and the data folder removed along with root, the home folder is
    // used.
    EXPECT_EQ(FileDialogStartFolder(missing), QDir::homePath());
}

TEST(OsServices, FileDialogsListDatesAndSizesInGermanOnAMachineWithoutALanguage)
{
    // The German listing is only expected when the process runs without a language setting, so
    // elsewhere the test does nothing.
    if (!RunsUnderCLocale())
        return;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Abgabe.zip"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    {
        // Dated once written: closing after a write would date it anew.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is opened read-only so that closing it keeps the date set here.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2025, 10, 15), QTime(12, 30)), QFileDevice::FileModificationTime));
    }
    QString date, size;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *files = dialog->findChild<QFileSystemModel *>();
        ASSERT_NE(files, nullptr);
        // The dialog reads the folder in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !files->data(files->index(file, 3)).toString().isEmpty(); }));
        // Column 1 of the file model holds the size, column 3 the modification date.
        size = files->data(files->index(file, 1)).toString();
        date = files->data(files->index(file, 3)).toString();
        dialog->reject();
    });
    ChooseFileOrFolder(false, QStringLiteral("ZIP-Datei|*.zip"), folder.path());
    // The date is written day first, with a two-digit year, and the size uses the German plural.
    EXPECT_EQ(date, QStringLiteral("15.10.25 12:30"));
    EXPECT_EQ(size, QStringLiteral("3 Bytes"));
}

// The size and the type of every file of a data folder are shown whole, and
// so are the titles over them.
TEST(OsServices, FileDialogsShowSizesAndTypesWhole)
{
    QTemporaryDir folder;
    // Writes a file of the given bytes into the temporary folder. An ASSERT here only returns from
    // the lambda.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The files give sizes of about 1.5 MiB, 250 KiB and a few bytes, plus a folder: four rows
    // with different size and type texts.
    write("Feldra.db3", QByteArray("SQLite format 3").append('\0').append(QByteArray(1536 * 1024, 'x')));
    write("Feldrahilfe.pdf", QByteArray("%PDF-1.4\n").append(QByteArray(250 * 1024, ' ')));
    write("ZEDeza.ini", "[Datei]\n");
    QDir(folder.path()).mkdir(QStringLiteral("AUM"));

    QStringList cut;
    int rows = 0;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *files = dialog->findChild<QFileSystemModel *>();
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(files && view);
        const QModelIndex root = files->index(folder.path());
        // Waits until all four rows are listed and the type column of the first row is filled,
        // since the model reads the folder in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return files->rowCount(root) == 4 && !files->data(files->index(0, 2, root)).toString().isEmpty();
        }));
        QCoreApplication::processEvents();
        rows = files->rowCount(root);
        // The usable width of a cell is its column width minus the focus frame margin plus one
        // pixel, on each side.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QFontMetrics cells(view->font());
        const QFontMetrics titles(view->header()->font());
        // A header title counts as cut when it is wider than its column minus the header margin on
        // both sides.
        const int headerMargin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view->header());
        for (const int column : {1, 2}) {
            // Only the size (1) and type (2) columns are checked.
            const int room = view->columnWidth(column) - 2 * margin;
            const QString title = files->headerData(column, Qt::Horizontal).toString();
            if (titles.horizontalAdvance(title) > view->columnWidth(column) - 2 * headerMargin)
                cut << title;
            for (int row = 0; row < rows; ++row) {
                const QString text = files->data(files->index(row, column, root)).toString();
                if (cells.horizontalAdvance(text) > room)
                    cut << QStringLiteral("%1 needs %2, has %3").arg(text).arg(cells.horizontalAdvance(text)).arg(room);
            }
        }
        // When DIDUD_SCREENSHOTS names a folder, a picture of the dialog is saved there.
        if (const QString pictures = qEnvironmentVariable("DIDUD_SCREENSHOTS"); !pictures.isEmpty())
            dialog->grab().save(pictures + QStringLiteral("/file_dialog.png"));
        dialog->reject();
    });
    ChooseFileOrFolder(false, QString(), folder.path());
    EXPECT_EQ(rows, 4);
    // Every text found too wide is joined into one string, so a failure prints them all.
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

TEST(OsServices, SetScreenCursorSetsAndRestores)
{
    // The wait cursor becomes the application's override cursor.
    SetScreenCursor(Qt::WaitCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A second call replaces the shape rather than stacking a second override.
    SetScreenCursor(Qt::BusyCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // The arrow cursor removes the override completely, even after two earlier calls.
    SetScreenCursor(Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
