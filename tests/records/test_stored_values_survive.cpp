// Every master-data editor keeps what is stored: its records are filled with
// values at the edges of what the inputs show (longer texts than a mask or a
// length limit, letters where digits are typed, more decimals than shown,
// negative numbers, a date in another stored form, a text no list offers, a
// mark other than X, an index no radio button has), the user changes one
// text input and saves, and no other byte of the rows changes, their storage
// classes included.

#include "card_fixture.h"

#include "core/services/Utf8.h"
#include "core/widgets/TransferFields.h"
#include "masterdata/anwender.h"
#include "masterdata/betrieb.h"
#include "masterdata/duenger.h"
#include "masterdata/kulturen.h"
#include "masterdata/massnahme.h"
#include "masterdata/psm.h"
#include "masterdata/technik.h"

#include <QPushButton>

#include <functional>
#include <memory>

using namespace cardtest;

namespace {

// A value an older or foreign database may hold for a field the row binds,
// one the row's control cannot show as it is.
QString oddValue(const AssignmentRow &row)
{
    const QString longText = S("'DK-6400 A1 Überlänge ß ' || hex(zeroblob(40)) || ' '");
    const QString kind = row.kind;
    if (kind == S("me"))
        return row.b == 0 ? longText : S("-12345.6789");
    if (kind == S("fse"))
        return row.b == 0 ? S("-7") : row.a == 0 ? S("-12345.6789") : S("'-0012,3456x'");
    if (kind == S("se"))
        return row.a == 0 ? S("-12") : S("'0030a'");
    if (kind == S("ce"))
        return S("12345.6789");
    if (kind == S("de"))
        return S("'2026-10-12 00:00:00'");
    if (kind == S("cb"))
        return S("'Q-999 Umbenannte Kultur '");
    if (kind == S("chb"))
        return S("'j'");
    if (kind == S("rg"))
        return S("'7'");
    if (kind == S("mem"))
        return S("'Zeile 1' || char(13, 10) || 'Zeile 2 ' || hex(zeroblob(300))");
    return {};
}

// The text input of the list that the user changes: its first plain text.
AssignmentRow typedRow(const QList<AssignmentRow> &rows)
{
    for (const AssignmentRow &row : rows)
        if ((row.kind == S("me") && row.b == 0) || row.kind == S("mem"))
            return row;
    return {};
}

class StoredValuesTest : public CardTest {
protected:
    // Every column of the rows, exactly as SQLite holds them.
    QString rows(const QString &table, const QString &where) const
    {
        QStringList columns;
        for (const QVariantList &column :
             testdb::query(box.databaseFile(), S("PRAGMA table_info(%1)").arg(table)))
            columns << S("quote(%1)").arg(column.value(1).toString());
        return dump(S("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(columns.join(S(", ")), table, where));
    }
};

struct Window {
    const char *name;
    const char *table;
    const char *where; // the rows the window may show
    QString assignList;
    // Opens the window on one of the rows; the user types; `save` saves.
    std::function<void(StoredValuesTest &, const std::function<void(QWidget *)> &typeAndSave)> run;
};

template <class Editor>
Window masterEditor(const char *name, const char *table, const char *list)
{
    return {name, table, "1 = 1", QString::fromLatin1(list), [](StoredValuesTest &, const auto &typeAndSave) {
                auto editor = std::make_unique<Editor>();
                editor->resize(1100, 700);
                editor->show();
                typeAndSave(editor.get());
                Click(editor->template findChild<QPushButton *>(
                    QStringLiteral("bbtn") + editor->Keys().formKey + QStringLiteral("Save")));
                editor->close();
            }};
}

} // namespace

TEST_F(StoredValuesTest, EveryEditorSavesOtherInputsWithoutChangingAByteOfWhatIsStored)
{
    std::vector<Window> windows = {
        masterEditor<TfmBetr>("Betrieb", "betrieb", "ZUW_BETR"),
        masterEditor<TfmDg>("Dünger", "duenger", "ZUW_DG"),
        masterEditor<TfmPsm>("PSM", "psm", "ZUW_PSM"),
        masterEditor<TfmAnw>("Anwender", "anwender", "ZUW_ANW"),
        masterEditor<TfmKult>("Kulturen", "kultur", "ZUW_KULT"),
        masterEditor<TfmTech>("Technik", "technik", "ZUW_TECH"),
        masterEditor<TfmMassn>("Maßnahmen", "massnahme", "ZUW_MASS"),
    };

    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        const QList<AssignmentRow> list = AssignmentRows(w.assignList);
        const AssignmentRow typed = typedRow(list);
        ASSERT_FALSE(typed.control.isEmpty());
        // Every other field the list binds holds an odd value.
        QStringList sets;
        for (const AssignmentRow &row : list)
            if (row.field.compare(typed.field, Qt::CaseInsensitive) != 0 && row.direction == S("B"))
                sets << S("%1 = %2").arg(row.field, oddValue(row));
        if (!sets.isEmpty())
            testdb::exec(box.databaseFile(),
                         S("UPDATE %1 SET %2 WHERE %3").arg(S(w.table), sets.join(S(", ")), S(w.where)));
        // The typed column is compared too, from the other rows.
        testdb::exec(box.databaseFile(),
                     S("UPDATE %1 SET %2 = 'alt' WHERE %3").arg(S(w.table), typed.field, S(w.where)));
        const QString before = rows(S(w.table), S("%1 AND %2 = 'alt'").arg(S(w.where), typed.field));
        const QString beforeAll = rows(S(w.table), S(w.where));
        messages.clear();

        w.run(*this, [&typed](QWidget *window) {
            auto *input = window->findChild<QWidget *>(typed.control);
            ASSERT_TRUE(input) << typed.control.toStdString();
            TypeInto(input, S("123")); // digits: also an input that takes only digits takes them
        });

        EXPECT_EQ(messages.errors(), QString());
        // Exactly one row took the typed text; the rest of it and every other
        // row are as they were.
        const QString edited = rows(S(w.table), S("%1 AND %2 IN ('123', 123)").arg(S(w.where), typed.field));
        EXPECT_FALSE(edited.isEmpty());
        QString editedAsBefore = edited;
        editedAsBefore.replace(S("'123'"), S("'alt'"));
        EXPECT_TRUE(before.contains(editedAsBefore))
            << "before: " << before.toStdString() << "\nafter:  " << edited.toStdString();
        EXPECT_EQ(rows(S(w.table), S("%1 AND %2 = 'alt'").arg(S(w.where), typed.field)).size()
                      + edited.size(),
                  beforeAll.size());
    }
}
