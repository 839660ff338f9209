/*
 * A row of six tool buttons that drive a Dataset. Each button's click runs BtnClick through
 * RunGuarded. BtnClick moves, deletes or refreshes the dataset, updates the buttons and emits
 * clicked. updateButtons sets each button's enabled state from whether the dataset is active, its
 * row count and its current row. The connections setDataset makes to the dataset's change signals
 * also run updateButtons, so the buttons follow moves made elsewhere.
 */
#include "core/widgets/DbNavigator.h"

#include "core/widgets/GuardedCall.h"
#include "core/data/Dataset.h"
#include "core/services/Messages.h"

#include <QHBoxLayout>

namespace {

// Holds the caption and tool tip of one button. kLooks holds one entry per Button value, in the
// enum's order.
struct ButtonLook {
    const char *text;
    const char *hint;
};

// Plain glyphs: they need no picture files and read at any size.
constexpr ButtonLook kLooks[] = {
    {"|\u25C0", "Erster Datensatz"}, {"\u25C0", "Vorheriger Datensatz"},
    {"\u25B6", "N\u00e4chster Datensatz"}, {"\u25B6|", "Letzter Datensatz"},
    {"\u2212", "Datensatz l\u00f6schen"}, {"\u21BB", "Aktualisieren"},
};

} // namespace

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Index i is both the kLooks entry and the Button value, so the six entries must keep the
    // order First to Refresh.
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(kLooks[i].text));
        b->setToolTip(QString::fromUtf8(kLooks[i].hint));
        // NoFocus leaves the keyboard focus where it was when a button is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setObjectName(QStringLiteral("dbnButton%1").arg(i));
        layout->addWidget(b);
        m_buttons[i] = b;
        const auto which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] {
            RunGuarded(this, [this, which] { BtnClick(which); });
        });
    }
    // With no dataset yet, every button starts disabled.
    updateButtons();
}

void DbNavigator::setDataset(Dataset *dataset)
{
    // The previous dataset's connections are dropped first, so that dataset no longer updates
    // these buttons.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    // m_dataset is a QPointer, so a destroyed dataset reads as none and disables the buttons.
    m_dataset = dataset;
    if (dataset) {
        auto update = [this] { updateButtons(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, update)
                      << connect(dataset, &Dataset::reset, this, update)
                      << connect(dataset, &Dataset::rowInserted, this, update)
                      << connect(dataset, &Dataset::rowRemoved, this, update)
                      << connect(dataset, &Dataset::stateChanged, this, update);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // Any button missing from the list is hidden; an empty list hides all six.
    for (int i = 0; i < 6; ++i)
        m_buttons[i]->setVisible(buttons.contains(static_cast<Button>(i)));
}

bool DbNavigator::isButtonVisible(Button button) const
{
    // isHidden reports the button's own setting, so a listed button counts as visible even while
    // the navigator itself is hidden.
    return !m_buttons[button]->isHidden();
}

void DbNavigator::BtnClick(DbNavigator::Button button)
{
    Dataset *ds = m_dataset;
    // With no active dataset the click does nothing, and clicked is not emitted.
    if (!ds || !ds->isActive())
        return;
    switch (button) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Delete:
        // Each refusal below returns before updateButtons and clicked, so the window hears of a
        // delete only when one was attempted.
        if (ds->isEmpty())
            return;
        if (m_deleteCheck && !m_deleteCheck())
            return;
        // A question set with setDeleteQuestion replaces the built-in yes/no question. With
        // confirmation off, neither is asked, but the check still runs.
        if (m_confirmDelete && m_deleteQuestion && !m_deleteQuestion())
            return;
        if (m_confirmDelete && !m_deleteQuestion
            && ShowMessageKind(QStringLiteral("Soll der in der Liste markierte Datensatz gel\u00f6scht werden?"),
                               MessageKind::Info, MessageButtons::YesNo)
                   != MessageAnswer::Yes)
            return;
        // A delete the database refuses is taken back by the dataset: the
        // record stays listed and current, and the error is shown.
        ds->deleteRecord();
        break;
    case Refresh:
        ds->refresh();
        break;
    }
    // The buttons are updated before clicked is emitted, so a listener sees the new state.
    updateButtons();
    Q_EMIT clicked(button);
}

void DbNavigator::updateButtons()
{
    const Dataset *ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool any = active && !ds->isEmpty();
    // A current row of 0 or below counts as the first row. With five records on row 0, First and
    // Prior are off while Next and Last are on; on row 4 it is the reverse. A single record
    // disables all four.
    const bool atFirst = !any || ds->currentRow() <= 0;
    const bool atLast = !any || ds->currentRow() >= ds->recordCount() - 1;
    m_buttons[First]->setEnabled(!atFirst);
    m_buttons[Prior]->setEnabled(!atFirst);
    m_buttons[Next]->setEnabled(!atLast);
    m_buttons[Last]->setEnabled(!atLast);
    // Delete also needs a dataset that can be modified. Refresh needs only an active dataset, even
    // an empty one.
    m_buttons[Delete]->setEnabled(any && ds->canModify());
    m_buttons[Refresh]->setEnabled(active);
}
