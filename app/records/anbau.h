#pragma once
// Crop planning "Anbauplanung": the fields of the current farm in the
// selected crop year with their number, name and size, the main crop, the
// previous crop and the one before, a catch crop, the variety, the
// entitlements and the insurance sum. Main crop, variety and value per
// entitlement can be written into several selected fields at once; each
// field's subsidy sum (value per entitlement × activated entitlements) is
// kept with it.
//
// What must stay true: input goes into the fields it was typed for, each
// once. Typed while several fields are chosen (selected), it is for those
// fields (FieldsInput.h): every way out that saves it (Speichern, "Ja" after
// a click or a key, before New, Übersicht, ZF or closing) writes main crop,
// variety and value per entitlement into each of them, and after a save that
// stopped part-way into those still missing them, which stay chosen. Typed
// for one field, it goes into the field on display. While several fields are
// chosen, the inputs such a save does not write cannot be typed into, so
// nothing typed is dropped.
//
// The window also carries the data of the take-over of the previous year,
// which the menu runs without showing it.

#include "ui_fmAnb.h"

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/widgets/EditController.h"
#include "records/core/FieldsInput.h"
#include "core/widgets/TaskWindow.h"

#include <QPointer>

class TfrmDBG;
class TfmAnb;

// The editing cycle of crop planning: a new field gets the farm and the crop
// year; a save writes into the field on display, or, while the input is for
// several fields, the three planning values into each of them.
class AnbEditController : public EditController {
    Q_OBJECT
public:
    AnbEditController(TfmAnb &form, QObject *parent);

    // The Save button: the input is for `chosenFields` unless it is for
    // fields already (typed while they were chosen, or left by a stopped
    // save); with none, the field on display is saved. Errors are shown.
    void saveChosen(const QList<qint64> &chosenFields);
    // The fields the input is for (none: the field on display).
    const FieldsInput &input() const { return m_input; }
    // Typing began: with several fields chosen the input is for them.
    void typingBegan(const QList<qint64> &chosenFields);
    // Löschen: the chosen fields (none chosen: the field on display), each
    // with every record of the card that hangs on it, after a question that
    // names them; all of them or, when anything fails, none. Errors are shown.
    void deleteFields(const QList<qint64> &chosenFields);

protected:
    void recordShown(bool loaded) override;
    void writeNewRecord() override;
    void writeShownRecord() override;
    // The fields the input is still missing from stay chosen.
    void highlightAfterFailure() override;

private:
    // The field the list stands on, through the one-field list, with its
    // subsidy sum, in a transaction of its own.
    void saveRow();
    void saveIntoFields();
    // Where the typed values are converted for the table before a write into
    // several fields.
    Dataset &fieldEntry();

    TfmAnb &m_form;
    FieldsInput m_input; // the fields the input is for; none: the field on display
    Dataset *m_fieldEntry = nullptr;
};

class TfmAnb : public TaskWindow, public Ui::TfmAnb {
    Q_OBJECT
public:
    explicit TfmAnb(QWidget *owner = nullptr);
    ~TfmAnb() override;

    // The farm and crop year the window was opened for.
    qint64 FarmKey() const { return m_farmKey; }
    const QString &Year() const { return m_year; }
    // The field on display (0 for none).
    qint64 FieldKey() const;

    Dataset *Fields() const { return m_fields; }
    Dataset *SoilAnalyses() const { return m_soil; }
    TfrmDBG *GridFrame() const { return m_grid; }
    AnbEditController *Editor() const { return m_editor; }

    // Opens the catch-crop dialog for the field on display (unsaved input
    // is asked about first).
    void OpenCatchCrop();
    // "ZF" is usable for a saved field that names a catch crop.
    // The crop overview of the farm and year (after the unsaved-input question).
    void ShowOverview();
    void UpdateCatchCropButton();

    // The keys of the fields selected in the list, in listed order.
    QList<qint64> SelectedFieldKeys() const;
    // The fields a save writes the planning values into: those the input is
    // for, else the selected ones when two or more are selected; empty when
    // the field on display is saved.
    QList<qint64> ChosenFields() const;
    // Exactly these fields are selected (those the input is still missing
    // from, after a save that stopped).
    void ShowChosen(const QList<qint64> &fieldKeys);

    // Asks whether to delete these fields, naming each with the number of
    // the card's records that go with it: "Schlag 6 Hinter der Scheune mit
    // 3 Einträgen der Kartei". True on Yes.
    bool AskDeleteFields(const QList<qint64> &fieldKeys) const;
    // Deletes the fields with their records in one transaction; on a failure
    // the database and the list keep every one of them.
    void DeleteFields(const QList<qint64> &fieldKeys);

protected:
    void FormShow() override;
    // Unsaved input is asked about on every way out, Escape included.
    bool ConfirmClose() override;
    void FormClose() override;

private:
    void OpenAnbData();
    // The deleted fields' records go with them, in the transaction of the
    // delete.
    void DeleteFieldsWithRecords(Dataset &fields);
    // Labels and inputs follow the choice of fields: with several chosen the
    // labels of the planning values are blue and the other inputs cannot be
    // typed into.
    void UpdateChosenFields();

    qint64 m_farmKey = 0;
    QString m_year;
    Dataset *m_fields = nullptr;
    DataSource *m_fieldSource = nullptr;
    Dataset *m_soil = nullptr;
    Dataset *m_crops = nullptr;
    TfrmDBG *m_grid = nullptr;
    AnbEditController *m_editor = nullptr;
    bool m_highlight = false; // the labels of the values a save writes into several fields are blue
    // The inputs a save into several fields does not write: those of the
    // one-field assignment list that the several-field list lacks.
    QList<QWidget *> m_oneFieldInputs;
};

extern QPointer<TfmAnb> fmAnb;

// "Übernahme Vorjahr": asks, copies the farm's fields of the previous year
// into the window's crop year, and tells the outcome.
void TakeOverPreviousYear(TfmAnb &form);
