#pragma once
// Shared fixture of the record-card tests: the program started on the master
// data of tests/support plus a farm's fields and their records, a message file
// whose texts name their number, and helpers that act on the card as a user
// does.

#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "core/data/DataModule.h"
#include "core/widgets/Components.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/InputControls.h"
#include "records/kartei.h"

#include "card_rows.h"
#include "program_sandbox.h"
#include "typing.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDate>
#include <QTableView>
#include <QTest>

#include <memory>
#include <vector>

namespace cardtest {

class CardTest : public ::testing::Test {
protected:
    void SetUp() override { start(QDate(2025, 8, 1)); }
    void TearDown() override { card.reset(); }

    void start(const QDate &today)
    {
        box.useFixtureDatabase();
        sandbox::writeBytes(box.programFolder() + QStringLiteral("/Message.ini"), NumberedMessageFile());
        testdb::exec(box.databaseFile(), QString::fromUtf8(kCardSql));
        StartProgram(box.programFolder(), [today] { return today; });
        ASSERT_TRUE(dmDidud && dmDidud->uqBetr && dmDidud->uqBetr->isActive()) << messages.errors().toStdString();
        ASSERT_EQ(dmDidud->CurrentFarmId(), 1);
        messages.clear();
    }

    // Opens the card as the dispatcher does and shows it.
    TfmKart &open()
    {
        card.reset(new TfmKart(fmMain));
        card->resize(1024, 655);
        card->show();
        return *card;
    }
    // Closes the card as a user does and frees it.
    void closeAndFree()
    {
        card->close();
        card.reset();
    }

    void clickField(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView *grid = card->FieldGrid()->dbgGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    void showPage(CardPanel panel)
    {
        card->pcKart->setCurrentWidget(RequireNamed(card.get(), QString::fromLatin1(KindOf(panel).page)));
    }
    template <class Control>
    Control *control(const char *name)
    {
        auto *found = card->findChild<Control *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // The fields selected in the list, in listed order.
    QList<qint64> selectedFields() const
    {
        QList<qint64> keys;
        const Dataset &fields = *card->Fields();
        for (const Bookmark mark : card->FieldGrid()->SelectedBookmarks())
            keys.append(fields.valueAt(fields.rowOf(mark), fields.fieldIndex(QStringLiteral("idSchlag"))).toLongLong());
        return keys;
    }
    // A click on the first row, Ctrl and a click on each further one.
    void selectRows(std::initializer_list<int> rows)
    {
        bool first = true;
        for (const int r : rows) {
            clickField(r, first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
    }
    bool sowingLabelsBlue() const { return card->lKABeize->palette().color(QPalette::WindowText) == QColor(0, 0, 255); }
    QString lastError() const
    {
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).kind == MessageKind::Error)
                return messages.at(i).text;
        return {};
    }

    QVariant value(const QString &sql) const { return testdb::value(box.databaseFile(), sql); }
    QString dump(const QString &sql) const
    {
        QString text;
        for (const QVariantList &row : testdb::query(box.databaseFile(), sql))
            for (const QVariant &v : row)
                text += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
        return text;
    }

    sandbox::ProgramSandbox box;
    sandbox::MessageLog messages;
    std::unique_ptr<TfmKart> card;
};

// The case of each kind of the card's own table of kinds (CardPanelKinds),
// in the card's order. A kind the table of cases lacks fails the test by its
// name, so that a kind added to the card is never passed over.
template <class Case, size_t N>
std::vector<const Case *> CaseOfEveryKind(const Case (&cases)[N])
{
    std::vector<const Case *> ordered;
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const Case *found = nullptr;
        for (const Case &c : cases)
            if (c.panel == kind.panel)
                found = &c;
        if (found)
            ordered.push_back(found);
        else
            ADD_FAILURE() << "no case for the kind " << kind.record().key;
    }
    return ordered;
}

// A user's pick of the combo item of that text.
inline void Pick(ComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// A user's click on a check box or radio button: on its mark, where a click
// always hits it (the button may be wider than its text).
inline void ClickMark(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace cardtest
