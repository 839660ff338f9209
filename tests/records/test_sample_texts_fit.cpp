// The texts of the bundled sample are shown whole: every text the sample
// database puts into a list or a choice of crop planning and of the record
// card fits its cell or its box, as the running program shows them: started
// with the program's own application set-up on a screen of a common size,
// its main window maximized under a desktop's title bar and the task windows
// laid over it (and scaled to it) as the program lays them, in the fonts the
// windows really draw with. A width that shrinks (or a longer sample text)
// fails here, naming the text.
//
// Set DIDUD_SCREENSHOTS to a folder to keep pictures of the windows checked.

#include "card_fixture.h"

#include "records/anbau.h"
#include "shell/Application.h"

#include "screen_run.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

using namespace cardtest;

namespace {

// The margin the style leaves on either side of a cell's text.
int CellTextMargin(const QTableView *view)
{
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// The room a table view gives a cell: the column less its grid line.
int CellRoom(const QTableView *view, int column)
{
    return view->columnWidth(column) - (view->showGrid() ? 1 : 0);
}

// The room of a title: the section less the header's margins.
int TitleTextRoom(const QHeaderView *header, int section)
{
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return header->sectionSize(section) - 2 * margin;
}

// The room of the text a closed combo box shows.
int ComboTextRoom(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return field.width() - 2; // the label is drawn one pixel in from each side
}

// Every title and every cell text of a list that does not fit, one line each.
QStringList CutTexts(const QString &where, const QTableView *view)
{
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    const QHeaderView *header = view->horizontalHeader();
    const QFontMetrics cells(view->font());
    const QFontMetrics titles(header->font());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (titles.horizontalAdvance(title) > TitleTextRoom(header, c))
            cut << QStringLiteral("%1, title \"%2\": needs %3, has %4")
                       .arg(where, title)
                       .arg(titles.horizontalAdvance(title))
                       .arg(TitleTextRoom(header, c));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            // The style lays a cell's text out as the delegate measures it;
            // a text that needs more than the cell is drawn cut.
            const int needs = std::max(cells.horizontalAdvance(text) + 2 * CellTextMargin(view),
                                       view->sizeHintForIndex(model->index(r, c)).width());
            if (!text.isEmpty() && needs > CellRoom(view, c))
                cut << QStringLiteral("%1, column \"%2\": \"%3\" needs %4, has %5")
                           .arg(where, title, text)
                           .arg(needs)
                           .arg(CellRoom(view, c));
        }
    }
    return cut;
}

// Every combo box of the window in sight whose shown text does not fit;
// with Choices::Every also every one with a choice that would not fit when
// chosen.
enum class Choices { Shown, Every };
QStringList CutChoices(const QString &where, const QWidget *window, Choices choices)
{
    QStringList cut;
    for (const ComboBox *combo : window->findChildren<ComboBox *>()) {
        if (!combo->isVisible())
            continue;
        QStringList texts{combo->currentText()};
        for (int i = 0; choices == Choices::Every && i < combo->count(); ++i)
            texts << combo->itemText(i);
        texts.removeDuplicates();
        for (const QString &text : std::as_const(texts)) {
            const int needs = QFontMetrics(combo->font()).horizontalAdvance(text);
            if (needs > ComboTextRoom(combo))
                cut << QStringLiteral("%1, %2 (%6 wide): \"%3\" needs %4, has %5")
                           .arg(where, combo->objectName(), text)
                           .arg(needs)
                           .arg(ComboTextRoom(combo))
                           .arg(combo->width());
        }
    }
    return cut;
}

void KeepPicture(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("DIDUD_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void ClickRow(QTableView *grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
}

// The height a desktop's title bar takes from a maximized window: the
// program's main window is that much lower than the screen, and the task
// windows laid over it are scaled to it.
constexpr int kTitleBarHeight = 28;

// The sample's crop years and farms that have fields, on a screen.
struct SampleView {
    int cropYear;
    qint64 farm;
    QSize screen;
};
void PrintTo(const SampleView &view, std::ostream *out)
{
    *out << view.cropYear << ", farm " << view.farm << ", " << view.screen.width() << "x" << view.screen.height();
}

class SampleTextsFit : public ::testing::TestWithParam<SampleView> {
protected:
    void SetUp() override
    {
        // The program's windows on the screen of this view, in a process of
        // their own.
        inChild = RunsOnScreen(GetParam().screen);
        if (!inChild)
            return;
        box = std::make_unique<sandbox::ProgramSandbox>();
        messages = std::make_unique<sandbox::MessageLog>();
        ASSERT_TRUE(testdb::copyDatabase(box->databaseFile()));
        box->pointSettingsAt(box->databaseFile());
        sandbox::writeBytes(box->programFolder() + QStringLiteral("/Message.ini"), NumberedMessageFile());
        // Started as the program starts: its application set-up, then the
        // start-up, which shows the main window maximized.
        SetUpApplication(*qApp);
        const QDate today(GetParam().cropYear, 8, 1);
        StartProgram(box->programFolder(), [today] { return today; });
        ASSERT_TRUE(fmMain && dmDidud && dmDidud->uqBetr && dmDidud->uqBetr->isActive())
            << messages->errors().toStdString();
        ASSERT_TRUE(fmMain->isMaximized());
        // The test platform has no window manager, and a maximized window
        // fills its screen: the main window is given the place a desktop
        // gives a maximized one, under its title bar.
        const QRect screen = fmMain->screen()->availableGeometry();
        fmMain->showNormal();
        fmMain->setGeometry(screen.adjusted(0, kTitleBarHeight, 0, 0));
        QCoreApplication::processEvents();
        ASSERT_EQ(fmMain->geometry().size(), QSize(GetParam().screen.width(), GetParam().screen.height() - kTitleBarHeight));
        ASSERT_EQ(fmMain->cbWJahr->currentText(), QString::number(GetParam().cropYear));
        ASSERT_TRUE(dmDidud->uqBetr->locate(QStringLiteral("idBetrieb"), QVariant::fromValue(GetParam().farm)));
    }
    QString name(const char *window) const
    {
        return QStringLiteral("%1_%2_farm%3_%4x%5")
            .arg(QLatin1String(window))
            .arg(GetParam().cropYear)
            .arg(GetParam().farm)
            .arg(GetParam().screen.width())
            .arg(GetParam().screen.height());
    }

    bool inChild = false;
    std::unique_ptr<sandbox::ProgramSandbox> box;
    std::unique_ptr<sandbox::MessageLog> messages;
};

TEST_P(SampleTextsFit, CropPlanningShowsEveryFieldsCropsAndVarietyWhole)
{
    if (!inChild)
        return;
    TfmAnb anb(fmMain);
    anb.show();
    QTableView *grid = anb.GridFrame()->dbgGrid;
    ASSERT_GT(grid->model()->rowCount(), 0);
    QStringList cut = CutTexts(QStringLiteral("Anbauplanung"), grid);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        ClickRow(grid, row);
        cut << CutChoices(QStringLiteral("Anbauplanung, Schlag %1").arg(row + 1), &anb, Choices::Shown);
    }
    ClickRow(grid, 0);
    KeepPicture(&anb, name("anbau"));
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(messages->errors().toStdString(), "");
    anb.close();
}

TEST_P(SampleTextsFit, RecordCardShowsEveryListAndChoiceOfEveryFieldWhole)
{
    if (!inChild)
        return;
    TfmKart card(fmMain);
    card.show();
    QTableView *fields = card.FieldGrid()->dbgGrid;
    ASSERT_GT(fields->model()->rowCount(), 0);
    QStringList cut = CutTexts(QStringLiteral("Schlagliste"), fields);
    for (int row = 0; row < fields->model()->rowCount(); ++row) {
        ClickRow(fields, row);
        for (const CardPanelKind &kind : CardPanelKinds()) {
            card.pcKart->setCurrentWidget(RequireNamed(&card, QString::fromLatin1(kind.page)));
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("Schlag %1, %2").arg(row + 1).arg(QLatin1String(kind.page));
            cut << CutTexts(where, card.PanelGrid(kind.panel)->dbgGrid) << CutChoices(where, &card, Choices::Every);
            if (row == 0)
                KeepPicture(&card, name(kind.page));
        }
    }
    cut.removeDuplicates();
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(messages->errors().toStdString(), "");
    card.close();
}

// The sample's views on the smallest screen the program's windows are made
// for, where the task windows are scaled down to the main window, and on a
// larger one, where they are not.
std::vector<SampleView> SampleViews()
{
    std::vector<SampleView> views;
    for (const QSize screen : {QSize(1366, 768), QSize(1600, 1000)})
        for (const auto &[year, farm] : {std::pair{2025, 1}, std::pair{2026, 1}, std::pair{2026, 2}})
            views.push_back({year, farm, screen});
    return views;
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleTextsFit, ::testing::ValuesIn(SampleViews()), [](const auto &info) {
    return "Year" + std::to_string(info.param.cropYear) + "Farm" + std::to_string(info.param.farm) + "Screen" +
           std::to_string(info.param.screen.width()) + "x" + std::to_string(info.param.screen.height());
});

} // namespace
