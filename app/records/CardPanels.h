#pragma once
// The record card's pages as the window shows them: for each kind of record
// (FieldRecords.h) its page, inputs, grid and layout, and the editing
// controllers of the card: one for the head of the field and one per page.
//
// A controller shows what the card model's lists hold and hands every save
// to the model, told which field and record it writes and the values the
// inputs held when the user saved: the field the inputs were shown or typed
// for, never the field the list has moved to meanwhile. A save into several
// fields is for the fields chosen when typing began (FieldsInput.h); those the
// save could not write stay selected, so the next save completes them, once.

#include "core/data/RecordValues.h"
#include "core/widgets/EditController.h"
#include "records/core/FieldRecords.h"
#include "records/core/FieldsInput.h"

#include <QList>
#include <QString>

#include <array>

class RadioGroup;
class TfmKart;

// What the card's window needs of one kind of record, beside the kind itself.
struct CardPanelKind {
    CardPanel panel;
    const char *page;       // its page of the card
    const char *inputPanel; // the panel whose inputs a new entry empties
    const char *buttonPanel; // New, Break and Save
    const char *assignList;
    const char *frame;      // grid frame name
    const char *gridList;
    const char *gridPanel;  // the panel the grid frame fills
    const char *layoutKey;  // where the grid's layout is kept
    bool fillAtCreation;    // columns stretched to the grid when it is made
    bool fillWithoutLayout; // stretched when no layout is stored
    const char *lookupLists;  // lists an entry picks from, blank-separated: each must hold a row
    const char *recordButton; // an action on the record shown (or null)
    // From the kind: form key, table, key field, list names.
    const FieldRecordKind &record() const { return RecordKindOf(panel); }
};

// In the card's order (pages, pending checks, shows).
const std::array<CardPanelKind, kFieldRecordKindCount> &CardPanelKinds();
const CardPanelKind &KindOf(CardPanel panel);

// The head: the sowing data of the field shown.
class CardHeadController : public EditController {
    Q_OBJECT
public:
    CardHeadController(TfmKart &card, QObject *parent);

    // The next save writes the sowing values into these fields instead of
    // the head into the field shown (the head page's Save with several
    // fields selected), unless the input is for fields already (typed while
    // several were selected on the head page). A save that stops part-way
    // keeps the fields the input is still missing from; a save that completes
    // and every show of the head clear them.
    void setSowingTargets(const QList<qint64> &fieldKeys) { m_sowing.begin(fieldKeys); }
    bool writesSowingOnly() const { return m_sowing.holdsFields(); }
    const QList<qint64> &sowingFields() const { return m_sowing.fields(); }

protected:
    void writeShownRecord() override;
    void recordShown(bool loaded) override;
    // The field shown is the one selected, unless sowing input is still
    // missing from the fields a save stopped at: those stay selected.
    void highlightAfterFailure() override;

private:
    TfmKart &m_card;
    FieldsInput m_sowing; // the fields the sowing input is for; none: the head of the field shown
};

// One page.
class CardPanelController : public EditController {
    Q_OBJECT
public:
    CardPanelController(TfmKart &card, CardPanel panel, QObject *parent);

    CardPanel panel() const { return m_panel; }
    const CardPanelKind &kind() const { return KindOf(m_panel); }
    // The field whose record the inputs show, or for which a new entry is
    // typed.
    qint64 fieldKey() const { return m_fieldKey; }
    // The fields a new entry is for (none while no entry is typed).
    const FieldsInput &entryFields() const { return m_entryFields; }

protected:
    void emptyInputs() override;
    void recordShown(bool loaded) override;
    void writeNewRecord() override;
    void writeShownRecord() override;

private:
    RecordValues typedValues();

    TfmKart &m_card;
    CardPanel m_panel;
    qint64 m_fieldKey = 0; // the field whose record (or new entry) the inputs hold
    FieldsInput m_entryFields; // the fields a new entry is for: selected at New, or still missing it
    QList<std::pair<RadioGroup *, int>> m_firstAnswers; // each question's answer in a new entry (-1: none)
};
