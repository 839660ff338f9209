// The texts of the bundled sample are shown whole: every text the sample
// database puts into a list or a choice of crop planning and of the record
// card fits its cell or its box, in the fonts the windows really draw with and
// at the size the program gives its windows on a 1366 × 768 screen. A width
// that shrinks (or a longer sample text) fails here, naming the text.
//
// Set DIDUD_SCREENSHOTS to a folder to keep pictures of the windows checked.

#include "card_fixture.h"

#include "records/anbau.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace cardtest;

namespace {

// The room a table view gives a cell's text: the column less its grid line
// and the style's text margins on both sides.
int CellTextRoom(const QTableView *view, int column)
{
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->columnWidth(column) - (view->showGrid() ? 1 : 0) - 2 * margin;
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
            if (cells.horizontalAdvance(text) > CellTextRoom(view, c))
                cut << QStringLiteral("%1, column \"%2\": \"%3\" needs %4, has %5")
                           .arg(where, title, text)
                           .arg(cells.horizontalAdvance(text))
                           .arg(CellTextRoom(view, c));
        }
    }
    return cut;
}

// Every combo box of the window in sight whose shown text does not fit.
QStringList CutChoices(const QString &where, const QWidget *window)
{
    QStringList cut;
    for (const ComboBox *combo : window->findChildren<ComboBox *>()) {
        if (!combo->isVisible())
            continue;
        const QString text = combo->currentText();
        const int needs = QFontMetrics(combo->font()).horizontalAdvance(text);
        if (needs > ComboTextRoom(combo))
            cut << QStringLiteral("%1, %2 (%6 wide): \"%3\" needs %4, has %5")
                       .arg(where, combo->objectName(), text)
                       .arg(needs)
                       .arg(ComboTextRoom(combo))
                       .arg(combo->width());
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

// The sample's crop years and farms that have fields.
struct SampleView {
    int cropYear;
    qint64 farm;
};
void PrintTo(const SampleView &view, std::ostream *out) { *out << view.cropYear << ", farm " << view.farm; }

class SampleTextsFit : public ::testing::TestWithParam<SampleView> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::copyDatabase(box.databaseFile()));
        box.pointSettingsAt(box.databaseFile());
        sandbox::writeBytes(box.programFolder() + QStringLiteral("/Message.ini"), NumberedMessageFile());
        const QDate today(GetParam().cropYear, 8, 1);
        StartProgram(box.programFolder(), [today] { return today; });
        ASSERT_TRUE(fmMain && dmDidud && dmDidud->uqBetr && dmDidud->uqBetr->isActive())
            << messages.errors().toStdString();
        ASSERT_EQ(fmMain->cbWJahr->currentText(), QString::number(GetParam().cropYear));
        ASSERT_TRUE(dmDidud->uqBetr->locate(QStringLiteral("idBetrieb"), QVariant::fromValue(GetParam().farm)));
        // The screen the program fits its windows into; task windows are
        // laid over the main window.
        fmMain->showNormal();
        fmMain->setGeometry(0, 0, 1366, 768);
    }
    QString name(const char *window) const
    {
        return QStringLiteral("%1_%2_farm%3").arg(QLatin1String(window)).arg(GetParam().cropYear).arg(GetParam().farm);
    }

    sandbox::ProgramSandbox box;
    sandbox::MessageLog messages;
};

TEST_P(SampleTextsFit, CropPlanningShowsEveryFieldsCropsAndVarietyWhole)
{
    TfmAnb anb(fmMain);
    anb.show();
    QTableView *grid = anb.GridFrame()->dbgGrid;
    ASSERT_GT(grid->model()->rowCount(), 0);
    QStringList cut = CutTexts(QStringLiteral("Anbauplanung"), grid);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        ClickRow(grid, row);
        cut << CutChoices(QStringLiteral("Anbauplanung, Schlag %1").arg(row + 1), &anb);
    }
    ClickRow(grid, 0);
    KeepPicture(&anb, name("anbau"));
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(messages.errors().toStdString(), "");
    anb.close();
}

TEST_P(SampleTextsFit, RecordCardShowsEveryListAndChoiceOfEveryFieldWhole)
{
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
            cut << CutTexts(where, card.PanelGrid(kind.panel)->dbgGrid) << CutChoices(where, &card);
            if (row == 0)
                KeepPicture(&card, name(kind.page));
        }
    }
    cut.removeDuplicates();
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(messages.errors().toStdString(), "");
    card.close();
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleTextsFit,
                         ::testing::Values(SampleView{2025, 1}, SampleView{2026, 1}, SampleView{2026, 2}),
                         [](const auto &info) {
                             return "Year" + std::to_string(info.param.cropYear) + "Farm" +
                                    std::to_string(info.param.farm);
                         });

} // namespace
