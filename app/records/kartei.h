#pragma once
// The field record card "Schlagkartei": the window in which the user keeps
// everything that happens on the fields of one farm in one crop year.
//
// The lower half lists the farm's fields of the selected crop year (without
// those whose main crop is "000"); its current row is the current field. The
// upper half shows the head of the current field (its sowing data and the
// crop-plan values) and eight pages, one per kind of sub-record (soil
// analyses, Nmin samples, tillage, fertilising, plant protection, irrigation,
// harvest, agri-environment measures), each with its inputs and a grid of the
// field's records of that kind.
//
// The card's data and every write live in its model (CardModel.h); the
// window shows the model's lists and forwards what the user does. The head
// and each page are editing controllers (CardPanels.h). Unsaved input is
// asked about (message 7) before another field is shown, before another page
// is shown, and before the card closes, whichever way it is closed; a Yes
// saves it into the field it was typed for.

#include "records/core/CardModel.h"
#include "records/CardPanels.h"

#include "ui_fmKart.h"

#include "core/widgets/TaskWindow.h"

#include <QPalette>
#include <QPointer>

#include <array>

class DateEdit;
class TfrmDBG;

class TfmKart : public TaskWindow, public Ui::TfmKart {
    Q_OBJECT
public:
    explicit TfmKart(QWidget *owner = nullptr);
    ~TfmKart() override;

    // ---- what the card works on ----------------------------------------
    CardModel &Model() const { return *m_model; }
    qint64 FarmKey() const { return m_model->farmKey(); }
    // The field shown in the head.
    qint64 FieldKey() const;
    Dataset *Fields() const { return &m_model->fields(); }
    Dataset *Detail(CardPanel panel) const { return &m_model->records(panel); }
    Dataset *Lookup(const QString &name) const { return &m_model->lookup(name); }
    TfrmDBG *FieldGrid() const { return m_fieldGrid; }
    TfrmDBG *PanelGrid(CardPanel panel) const { return m_panelGrids[IndexOf(panel)]; }
    CardHeadController *Head() const { return m_head; }
    CardPanelController *Panel(CardPanel panel) const { return m_panels[IndexOf(panel)]; }

    // The field the field list stands on (0 when it is empty).
    qint64 CurrentFieldKey() const { return m_model->currentFieldKey(); }
    // The fields selected in the field list, in listed order, and selecting
    // exactly these (a save that stopped keeps the fields it did not write).
    QList<qint64> SelectedFieldKeys() const;
    void SelectFields(const QList<qint64> &fieldKeys);
    // The field shown is the one selected, and the buttons follow (after a
    // save, and after a failure).
    void SelectShownField();

    // ---- the card's routines ---------------------------------------------
    // Loads the head and every panel from the current field.
    void ShowAllKartPanels();
    // Unsaved input of the head, then of the eight panels: message 7 each.
    void CheckKartPending();
    // Another field was chosen: pending input, button states, every panel.
    void RefreshKartView();
    // Nothing counts as unsaved or new afterwards.
    void ClearKartChangeFlags();
    // The labels of the sowing values are blue exactly while a Save of the
    // head would write them into several fields: the head page is shown and
    // two or more fields are selected.
    void UpdateSowingHighlight();
    // A save of the head writes only the sowing values: on the head page
    // with several fields selected, or while sowing input is still missing
    // from fields a save stopped at. The other head inputs then take no
    // input (and look read-only), so nothing is typed that would be dropped.
    bool HeadWritesSowingOnly() const;

    // The totals inputs show the stored totals of the field the list stands
    // on.
    void ShowFieldTotals();
    // The sum of the three Nmin layers into the total input.
    void NminSumChange();
    // The measure inputs enabled as the measure and the not-done box shown
    // allow (after a show; the user's choice goes through EnableKAumControls).
    void UpdateKAumEnabling();
    // The head's Save and the field sheet are locked while a page enters a
    // new record.
    void ApplyNewStateLock();

    // ---- actions that lead out of the card ------------------------------
    // The field sheet: a preview of the field shown, or (message 32) the
    // sheets of every selected field printed as one job; afterwards the card
    // stands on the field it showed before.
    void bbtnKSchlagInfoClick();
    void PreviewSchlagInfo(qint64 fieldKey);
    void PrintSelectedSchlagInfo();
    // The map's web address from the settings file; only an absolute http or
    // https address is opened, anything else nothing.
    void bbtnKGisClick();
    // The folder of agri-environment documents below the data folder.
    void bbtnKAumAndiClick();
    // The catch crop of the field shown, read-only.
    void bbtnKAZFClick();
    // The fertiliser balance of the main crop of the field shown (its code:
    // the text before the first blank of the main crop).
    void bbtnKDgBilClick();
    // The certification details of the harvest shown.
    void bbtnErnKartClick();
    // The fertiliser-ordinance workbook of the crop year, made from the
    // template when missing, opened (after message 31) in the spreadsheet
    // program with its input ranges cleared. Nothing to open (no data folder,
    // no template): message 20.
    void bbtnKDgDvoClick();
    // "ZF" is usable exactly while the field shown has a catch crop.
    void meKAZwFruchtChange();

    // ---- picks -------------------------------------------------------------
    // The fertiliser chosen in the fertilising combo: its kind is shown and
    // its contents and price are remembered, then the amounts follow. A
    // fertiliser that is not listed leaves everything as it was.
    void PickDuenger();
    // Nutrient amounts and cost of the fertilising entry from its amount.
    void CalcKDgNutrients();
    // The product chosen in the plant-protection combo: type, price and
    // waiting period are remembered, then the cost follows.
    void PickPsm();
    // Cost per hectare, then the end of the waiting period.
    void CalcKPsmCost();
    // The end of the waiting period after the date in `dateEdit`; a text
    // that is no date leaves the end as it is.
    void CalcWartezeitEnd(const DateEdit *dateEdit);
    // Enables, disables and empties the measure inputs after the measure
    // (sender the measure combo) or the not-done box (sender that box)
    // changed; `code` is the measure's code.
    void EnableKAumControls(const QObject *sender, const QString &code);

    // What the card remembers of the last pick (kept by the model).
    const PickedFertiliser &FertiliserPick() const { return m_model->fertiliserPick(); }
    const PickedProduct &ProductPick() const { return m_model->productPick(); }

protected:
    void FormShow() override;
    // Every way out, Escape included, asks about the unsaved input of the
    // head and of each page first.
    bool ConfirmClose() override;
    void FormClose() override;

private:
    void CreateFrames();
    void BindGrids();
    void CreateControllers();
    void WireKartGridEvents();
    void FillLookupCombos();
    void PageChanged(int index);
    void FieldGridClicked();
    void WirePicks();
    void WireActions();
    void SaveHead();
    // Shows the head and the pages again for the field the model stands on.
    void ShowModelField();
    void CollectHeadOnlyInputs();
    void LockHeadOnlyInputs(bool lock);

    // A head input that a save into several fields does not write, with the
    // look and focus it has while it takes input.
    struct HeadOnlyInput {
        QWidget *widget = nullptr;
        QPalette palette{};
        bool ownPalette = false;
        Qt::FocusPolicy focusPolicy = Qt::StrongFocus;
    };

    CardModel *m_model = nullptr;
    TfrmDBG *m_fieldGrid = nullptr;
    std::array<TfrmDBG *, kFieldRecordKindCount> m_panelGrids{};
    CardHeadController *m_head = nullptr;
    std::array<CardPanelController *, kFieldRecordKindCount> m_panels{};
    bool m_highlight = false; // the labels of the sowing values are blue
    QList<HeadOnlyInput> m_headOnlyInputs;
    bool m_headOnlyLocked = false;
    int m_page = 0;           // the page shown, to ask before it is left
};

extern QPointer<TfmKart> fmKart;
