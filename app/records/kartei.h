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
// The head and each page are editing controllers (CardPanels.h). Unsaved
// input is asked about (message 7) before another field is shown, before
// another page is shown after a sub-record page, and before the card closes,
// whichever way it is closed.

#include "records/CardCalculations.h"
#include "records/CardPanels.h"

#include "ui_fmKart.h"

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class DateEdit;
class TfrmDBG;

class TfmKart : public QDialog, public Ui::TfmKart {
    Q_OBJECT
public:
    explicit TfmKart(QWidget *owner = nullptr);
    ~TfmKart() override;

    // ---- what the card works on ----------------------------------------
    // The farm the card was opened for, and the field shown in the head.
    qint64 FarmKey() const { return m_farmKey; }
    qint64 FieldKey() const;
    Dataset *Fields() const { return m_fields; }
    Dataset *Detail(CardPanel panel) const { return m_details[static_cast<size_t>(panel)]; }
    Dataset *Lookup(const QString &name) const;
    TfrmDBG *FieldGrid() const { return m_fieldGrid; }
    TfrmDBG *PanelGrid(CardPanel panel) const { return m_panelGrids[static_cast<size_t>(panel)]; }
    CardHeadController *Head() const { return m_head; }
    CardPanelController *Panel(CardPanel panel) const { return m_panels[static_cast<size_t>(panel)]; }

    // The field the field list stands on (0 when it is empty).
    qint64 CurrentFieldKey() const;
    // Moves the field list to the field of that key, through the farm list;
    // false (nothing moved) when either is gone.
    bool LocateField(qint64 fieldKey);
    // The same for the field shown in the head.
    bool LocateShownField() { return LocateField(FieldKey()); }
    // The current field's size as a 4-decimal amount.
    qint64 FieldSize() const;

    // ---- the card's routines ---------------------------------------------
    // Loads the head and every panel from the current field.
    void ShowAllKartPanels();
    // Unsaved input of the head, then of the eight panels: message 7 each.
    void CheckKartPending();
    // Another field was chosen: pending input, button states, every panel.
    void RefreshKartView();
    // Nothing counts as unsaved or new afterwards; the labels of several
    // selected fields lose their colour.
    void ClearKartChangeFlags();

    // ---- field totals, stored in the field record ------------------------
    // The Nmin total, stored with the fertiliser totals that include it.
    void UpdateNminTotal();
    void UpdateFertiliserTotals();
    void UpdatePlantProtectionTotals();
    void UpdateHarvestTotals();
    // The totals that records of this kind feed, of the field the list
    // stands on.
    void UpdateTotalsFor(CardPanel panel);
    // A record's delete applied with the totals it changes (the detail's
    // after-delete step).
    void DeleteWithTotals(CardPanel panel, Dataset &records);
    // Unsaved changes of the field record are dropped (a failed save).
    void DropFieldChanges();
    // The totals controls show the stored totals of the field the list
    // stands on.
    void ShowFieldTotals();
    // The sum of the three Nmin layers into the total input.
    void NminSumChange();
    // The measure inputs enabled as the measure and the not-done box shown
    // allow (after a show; the user's choice goes through EnableKAumControls).
    void UpdateKAumEnabling();
    // The head's Save and the field sheet are locked while a page enters a
    // new record.
    void ApplyNewStateLock();

    // The totals of the fields one action touches are computed by one
    // calculator, which lives while a session does (sessions nest).
    class TotalsSession {
    public:
        explicit TotalsSession(TfmKart &card);
        ~TotalsSession();
        TotalsSession(const TotalsSession &) = delete;
        TotalsSession &operator=(const TotalsSession &) = delete;

    private:
        TfmKart &m_card;
    };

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

    // What the card remembers of the last pick. A panel emptied for a new
    // entry forgets it; a record shown is remembered with its own values
    // until its fertiliser or product is picked again from the lists.
    const PickedFertiliser &FertiliserPick() const { return m_fertiliserPick; }
    const PickedProduct &ProductPick() const { return m_productPick; }
    void ForgetFertiliserPick() { m_fertiliserPick = {}; }
    void ForgetProductPick() { m_productPick = {}; }
    void RememberShownFertiliser(Dataset &record);
    void RememberShownProduct(Dataset &record);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the card as every other way does: after the question.
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateFrames();
    void CreateDatasets();
    void OpenKartDatasets();
    void CreateControllers();
    void WireKartGridEvents();
    void FormShow();
    void FormClose();
    void FillLookupCombos();
    void PageChanged(int index);
    void FieldGridClicked();
    void WirePicks();
    void WireActions();
    void SaveHead();
    // Writes the field record the list stands on: `write` sets its values,
    // which are applied (inside the caller's transaction when one is open).
    void WriteCurrentField(const std::function<void(Dataset &)> &write);
    void ShowFertiliserTotals(const FertiliserTotals &totals);

    qint64 m_farmKey = 0;
    Dataset *m_fields = nullptr;
    DataSource *m_fieldSource = nullptr;
    std::array<Dataset *, 8> m_details{};
    std::array<DataSource *, 8> m_detailSources{};
    TfrmDBG *m_fieldGrid = nullptr;
    std::array<TfrmDBG *, 8> m_panelGrids{};
    CardHeadController *m_head = nullptr;
    std::array<CardPanelController *, 8> m_panels{};
    std::unique_ptr<FieldTotalsCalculator> m_totals;
    int m_totalsSessions = 0;
    PickedFertiliser m_fertiliserPick;
    PickedProduct m_productPick;
    bool m_highlight = false; // the labels of several selected fields are blue
    int m_page = 0;           // the page shown, to ask when a sub-record page is left
    bool m_shown = false;
    bool m_closed = false;
};

extern QPointer<TfmKart> fmKart;
