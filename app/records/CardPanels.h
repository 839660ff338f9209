#pragma once
// The eight kinds of a field's sub-records on the record card, as one table,
// and the editing controllers of the card: one for the head of the field and
// one per sub-record panel, each configured from its row of the table.
//
// A panel shows the record under its grid's cursor, or empty inputs when the
// field has none of that kind. A save writes into the record shown: the card
// first stands on the field that was shown again (the user may have clicked
// another field meanwhile) and finds the record by its key there, so typed
// input always reaches the record it was typed for.

#include "core/widgets/EditController.h"

#include <QString>

#include <array>

class TfmKart;

// One kind of sub-record and everything the card needs to show and keep it.
struct CardPanelKind {
    const char *key;        // button-rule key: "KBunt"
    const char *page;       // its page of the card
    const char *dataset;    // query name: "uqBUnt"
    const char *source;     // data source name: "udsBUnt"
    const char *table;
    const char *keyField;
    const char *sortField;  // the order the panel's grid lists the records in
    const char *sqlKey;     // the detail SQL, read with the field key
    const char *inputPanel; // the panel whose inputs a new entry empties
    const char *assignList;
    const char *frame;      // grid frame name
    const char *gridList;
    const char *gridPanel;  // the panel the grid frame fills
    const char *layoutKey;  // where the grid's layout is kept
    bool fillAtCreation;    // columns stretched to the grid when it is made
    bool fillWithoutLayout; // stretched when no layout is stored
    const char *fullAreaField; // the area that a several-field entry sets to each field's size (or null)
};

enum class CardPanel { KBunt, KNmin, KBoB, KDg, KPsm, KBer, KErn, KAum };

// In the card's order (pages, pending checks, shows).
const std::array<CardPanelKind, 8> &CardPanelKinds();
const CardPanelKind &KindOf(CardPanel panel);

// The head: the sowing data of the current field. Its save writes the head
// into the field shown, or, with several fields selected in the field grid,
// the sowing values alone into each of them.
class CardHeadController : public EditController {
    Q_OBJECT
public:
    CardHeadController(TfmKart &card, QObject *parent);

protected:
    void writeShownRecord() override;
    void recordShown(bool loaded) override;

private:
    TfmKart &m_card;
};

// One sub-record panel.
class CardPanelController : public EditController {
    Q_OBJECT
public:
    CardPanelController(TfmKart &card, CardPanel panel, QObject *parent);

    CardPanel panel() const { return m_panel; }
    const CardPanelKind &kind() const { return KindOf(m_panel); }

    // A save that sets the area to the field's whole size (an entry made for
    // several fields at once).
    void setFullArea(bool on) { m_fullArea = on; }
    // The field whose record the inputs show, or for which a new entry is
    // typed.
    qint64 fieldKey() const { return m_fieldKey; }

protected:
    void emptyInputs() override;
    void recordShown(bool loaded) override;
    void listMoved() override;
    void writeNewRecord() override;
    void writeShownRecord() override;
    void writeCurrentRecord() override;

private:
    TfmKart &m_card;
    CardPanel m_panel;
    bool m_fullArea = false;
    qint64 m_fieldKey = 0; // the field whose record (or new entry) the inputs hold
};
