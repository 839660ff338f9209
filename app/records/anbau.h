#pragma once
// Crop planning "Anbauplanung": the fields of the current farm in the
// selected crop year with their number, name and size, the main crop, the
// previous crop and the one before, a catch crop, the variety, the
// entitlements and the insurance sum. Main crop, variety and value per
// entitlement can be written into several selected fields at once; each
// field's subsidy sum (value per entitlement × activated entitlements) is
// kept with it.
//
// The window also carries the data of the take-over of the previous year,
// which the menu runs without showing it.

#include "ui_fmAnb.h"

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/widgets/EditController.h"

#include <QDialog>
#include <QPointer>

class TfrmDBG;
class TfmAnb;

// The editing cycle of crop planning: a new field gets the farm and the crop
// year; a save writes into the field on display, or the three planning
// values into every selected field.
class AnbEditController : public EditController {
    Q_OBJECT
public:
    AnbEditController(TfmAnb &form, QObject *parent);

protected:
    void recordShown(bool loaded) override;
    void writeNewRecord() override;
    void writeShownRecord() override;

private:
    // One field through the given assignment list, with its subsidy sum, in
    // a transaction of its own.
    void saveRow(const QString &listKey);

    TfmAnb &m_form;
};

class TfmAnb : public QDialog, public Ui::TfmAnb {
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

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void OpenAnbData();
    void FormShow();
    void FormClose();
    // The deleted fields' records go with them, in the transaction of the
    // delete.
    void DeleteFieldsWithRecords(Dataset &fields);

    qint64 m_farmKey = 0;
    QString m_year;
    Dataset *m_fields = nullptr;
    DataSource *m_fieldSource = nullptr;
    Dataset *m_soil = nullptr;
    Dataset *m_crops = nullptr;
    TfrmDBG *m_grid = nullptr;
    AnbEditController *m_editor = nullptr;
    bool m_highlight = false; // the labels of the values a save writes into several fields are blue
    bool m_shown = false;
    bool m_closed = false;
};

extern QPointer<TfmAnb> fmAnb;

// "Übernahme Vorjahr": asks, copies the farm's fields of the previous year
// into the window's crop year, and tells the outcome.
void TakeOverPreviousYear(TfmAnb &form);
