#!/usr/bin/env python3
"""Writes the two report templates SchlagInfo.lrf and Uebersicht.lrf.

The templates are data that ships beside the program; this script is only how
they are laid out, so that columns line up and every table fills the same
width. Run it after a change and commit its output:
    tools/reports/make_templates.py app/reports/templates
"""
import sys
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

WIDTH = 183.0          # A4 minus 15 mm left and 12 mm right
HEAD_FILL = "#e4ebe0"  # column heads and total rows
GREY = "#555555"
FONT = "DejaVu Sans"


def text(x, y, w, h, content, align="left", valign="center", size=None, bold=False,
         italic=False, wrap=False, frame=None, fill=None, color=None):
    attrs = [f'x="{x:g}"', f'y="{y:g}"', f'w="{w:g}"', f'h="{h:g}"']
    if align != "left":
        attrs.append(f'align="{align}"')
    if valign != "top":
        attrs.append(f'valign="{valign}"')
    if size:
        attrs.append(f'size="{size:g}"')
    if bold:
        attrs.append('bold="true"')
    if italic:
        attrs.append('italic="true"')
    if wrap:
        attrs.append('wrap="true"')
    if frame:
        attrs.append(f'frame="{frame}"')
    if fill:
        attrs.append(f'fill="{fill}"')
    if color:
        attrs.append(f'color="{color}"')
    return f'<text {" ".join(attrs)}>{escape(content)}</text>'


def line(x1, y1, x2, y2, width=0.3, color=None):
    c = f' color="{color}"' if color else ""
    return f'<line x1="{x1:g}" y1="{y1:g}" x2="{x2:g}" y2="{y2:g}" width="{width:g}"{c}/>'


def band(kind, height, items, dataset=None, stretch=False, comment=None):
    attrs = [f'kind="{kind}"', f'height="{height:g}"']
    if dataset:
        attrs.append(f'dataset="{dataset}"')
    if stretch:
        attrs.append('stretch="true"')
    out = []
    if comment:
        out.append(f"    <!-- {comment} -->")
    out.append(f'    <band {" ".join(attrs)}>')
    out += [f"      {i}" for i in items]
    out.append("    </band>")
    return "\n".join(out)


def page(title, bands, comment):
    return f"  <!-- {comment} -->\n  <page>\n" + "\n".join(bands) + "\n  </page>"


def report(name, pages):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<report name={quoteattr(name)} pageWidth="210" pageHeight="297" marginLeft="15" '
            f'marginTop="12" marginRight="12" marginBottom="12" font="{FONT}" fontSize="9">\n'
            + "\n".join(pages) + "\n</report>\n")


# ---------------------------------------------------------------- field sheet

def sheet_header(section):
    """Head of every page of the field sheet: which field, which year, which page."""
    s = "frdsSchlag"
    return band("pageHeader", 25, [
        text(0, 0, 120, 8, "Schlaginformation", size=15, bold=True),
        text(120, 0, WIDTH - 120, 8, f"Anbaujahr [{s}.Jahr]", align="right", size=11, bold=True),
        text(0, 8, 130, 6, f"Schlag [{s}.SchlagNr]  [{s}.SchlagName]", size=11, bold=True),
        text(130, 8, WIDTH - 130, 6, f"[{s}.SchlagHa|n4] ha", align="right", size=11, bold=True),
        text(0, 14, 120, 5, f"Hauptfrucht [{s}.HauptfrNr]   Sorte [{s}.Sorte]", size=8.5, color=GREY),
        text(120, 14, WIDTH - 120, 5, f"Erntejahr [{s}.Erntejahr]", align="right", size=8.5, color=GREY),
        line(0, 19.5, WIDTH, 19.5, 0.5),
        text(0, 20, WIDTH, 5, section, size=11, bold=True, color="#2f5d2a"),
    ])


def sheet_footer():
    return band("pageFooter", 8, [
        line(0, 1, WIDTH, 1, 0.3),
        text(0, 2, 120, 5, "Schlagkartei · erstellt am [DATE]", size=7.5, color=GREY),
        text(120, 2, WIDTH - 120, 5, "Seite [PAGE] von [PAGES]", align="right", size=7.5, color=GREY),
    ])


def table(columns, dataset, row_h=5.5, second_line=None, size=8):
    """A column head and a data band; columns: (caption, width, field-text, align)."""
    total = sum(c[1] for c in columns)
    assert abs(total - WIDTH) < 0.01, (dataset, total)
    head, row = [], []
    x = 0.0
    for caption, w, content, align in columns:
        head.append(text(x, 0, w, 9, caption, align=align if align != "left" else "left",
                         size=7.5, bold=True, wrap=True, frame="top,bottom", fill=HEAD_FILL))
        row.append(text(x, 0, w, row_h, content, align=align, valign="top", size=size, wrap=True))
        x += w
    height = row_h
    if second_line:
        row.append(text(0, row_h, WIDTH, 4.5, second_line, size=7, color=GREY, wrap=True, valign="top"))
        height += 4.5
    row.append(line(0, height, WIDTH, height, 0.15, "#999999"))
    return [band("columnHeader", 9, head),
            band("data", height, row, dataset=dataset, stretch=True)]


def totals(cells, height=6, caption="Summe", caption_w=None):
    """A row of totals, set apart by a fill and a double rule; cells: (x, w, text, align)."""
    items = [line(0, 0.4, WIDTH, 0.4, 0.4)]
    items.append(text(0, 0.8, WIDTH, height, "", fill=HEAD_FILL))
    if caption:
        items.append(text(0, 0.8, caption_w or 40, height, caption, bold=True, size=8))
    for x, w, content, align in cells:
        items.append(text(x, 0.8, w, height, content, align=align, bold=True, size=8))
    items.append(line(0, height + 0.8, WIDTH, height + 0.8, 0.4))
    return band("footer", height + 1.6, items)


def pairs(rows, label_w=38, cols=2, row_h=5.2, title=None, top=0.0):
    """Label/value pairs in columns, as on a paper form."""
    items, y = [], top
    if title:
        items.append(text(0, top, WIDTH, 6, title, bold=True, size=9.5, frame="bottom"))
        y = top + 7.0
    col_w = WIDTH / cols
    for r, row in enumerate(rows):
        for c, pair in enumerate(row):
            if pair is None:
                continue
            label, value = pair
            x = c * col_w
            items.append(text(x, y, label_w, row_h, label, size=8, color=GREY))
            items.append(text(x + label_w, y, col_w - label_w - 2, row_h, value, size=8.5,
                              frame="bottom"))
        y += row_h + 0.6
    return items, y


def sheet_page0():
    s = "frdsSchlag"
    bands = [sheet_header("Anbau, Standort und Aussaat")]
    items, h = pairs([
        [("Hauptfrucht", f"[{s}.HauptfrNr]"), ("Sorte", f"[{s}.Sorte]")],
        [("Vorfrucht", f"[{s}.VorfrNr]"), ("Vor-Vorfrucht", f"[{s}.VorVorfr]")],
        [("Zwischenfrucht", f"[{s}.Zwischenfr]"), ("Erntejahr", f"[{s}.Erntejahr]")],
        [("ZF Aussaat", f"[{s}.ZFAusDat|date]"), ("ZF Nutzung", f"[{s}.ZFErn]")],
        [("ZF Ertrag", f"[{s}.ZFErtr|n2] dt/ha"), None],
    ], title="Anbau")
    bands.append(band("title", h + 3, items, stretch=True))
    items, h = pairs([
        [("Gemeinde", f"[{s}.Gemeinde]"), ("Gemarkung", f"[{s}.Gemarkung]")],
        [("Bodenart", f"[{s}.Bodenart]"), ("Bodenzahl", f"[{s}.Bodenzahl]")],
        [("Nematoden", f"[{s}.Nematoden]"), None],
    ], title="Standort")
    bands.append(band("footer", h + 3, items, stretch=True))
    items, h = pairs([
        [("Saattermin", f"[{s}.SaatDatum|date]"), ("2. Saattermin", f"[{s}.SaatDatum2|date]")],
        [("Saatverfahren", f"[{s}.SaatVerfahren]"), ("Körner/m²", f"[{s}.Kqm]")],
        [("Einheiten/ha", f"[{s}.Eha|n2]"), ("TKG", f"[{s}.Tkg|n2] g")],
        [("Saatgutkosten", f"[{s}.SaatKost|n2] €/ha"), ("Beizkosten", f"[{s}.BeizKost|n2] €/ha")],
        [("Beize", f"[{s}.Beize]"), ("Anerkennungs-Nr.", f"[{s}.AnerkNr]")],
        [("Reihenabstand", f"[{s}.RAbstand|n2] cm"), ("Pflanzenabstand", f"[{s}.PAbstand|n2] cm")],
        [("Vorkeimung", f"[{s}.Vorkeim|choice:Nein;Ja]"), ("Keimstimmung", f"[{s}.KeimSt|choice:Nein;Ja]")],
        [("Ertragserwartung", f"[{s}.ErtrErw|n2] dt/ha"), None],
    ], title="Aussaat")
    bands.append(band("footer", h + 3, items, stretch=True))
    items, h = pairs([
        [("Zahlungsansprüche", f"[{s}.ZA|n2]"), ("Wert je ZA", f"[{s}.ZAWert|n2] €")],
        [("Förderung", f"[{s}.SumFoerd|n2] €"), ("Versicherung", f"[{s}.Versicherung|n2] €")],
    ], title="Förderung")
    bands.append(band("footer", h + 3, items, stretch=True))

    # Totals of the year, three blocks side by side.
    w = WIDTH / 3
    lw, vw = 34.0, w - 34.0 - 3
    items = [text(0, 0, WIDTH, 6, "Summen des Anbaujahres", bold=True, size=9.5, frame="bottom")]
    blocks = [
        ("Düngung (kg/ha)", [("N", "NGes"), ("P2O5", "P2O5Ges"), ("K2O", "K2OGes"), ("MgO", "MGOGes"),
                             ("S", "SGes"), ("CaO", "CaOGes"), ("Nmin", "NminGes"), ("N inkl. Nmin", "InclNmin"),
                             ("Kosten €/ha", "KostDgGes")]),
        ("Pflanzenschutz (€/ha)", [("Herbizide", "HerbGes"), ("Insektizide", "InsekGes"),
                                   ("Fungizide", "FungGes"), ("Sonstige", "SonstGes"),
                                   ("Summe €/ha", "KostPsmGes"), ("Summe € gesamt", "KostPsmFlG")]),
        ("Ernte", [("Ertrag dt/ha", "GesErtr"), ("Erlös €", "SumErnte"), ("Nebenleist. €", "SumNeben")]),
    ]
    for b, (caption, rows) in enumerate(blocks):
        x = b * w
        items.append(text(x, 7, w - 3, 5.5, caption, bold=True, size=8.5, fill=HEAD_FILL))
        for r, (label, field) in enumerate(rows):
            y = 13 + r * 5
            bold = label.startswith("Summe") or label.startswith("N inkl")
            items.append(text(x, y, lw, 5, label, size=8, bold=bold))
            items.append(text(x + lw, y, vw, 5, f"[{s}.{field}|n2]", align="right", size=8.5, bold=bold,
                              frame="bottom"))
    bands.append(band("summary", 13 + 9 * 5 + 2, items))
    bands.append(sheet_footer())
    return page("0", bands, "page 0: the field's head data and the totals of the year")


def sheet_fertilising():
    d = "frdsDgAnw"
    s = "frdsSchlag"
    nut = 12.0
    cols = [("Datum", 18, f"[{d}.DgDatum|date]", "left"),
            ("Dünger", 54, f"[{d}.DungName]", "left"),
            ("Art", 8, f"[{d}.DgArt]", "center"),
            ("Menge\ndt/m³", 15, f"[{d}.DgMenge|n2]", "right")]
    for cap, f in (("N", "N"), ("P2O5", "P2O5"), ("K2O", "K2O"), ("MgO", "MgO"), ("S", "S"), ("CaO", "CaO")):
        cols.append((cap, nut, f"[{d}.{f}|n2]", "right"))
    cols.append(("Kosten\n€/ha", 16, f"[{d}.DgKostHa|n2]", "right"))
    bands = [sheet_header("Düngung (Nährstoffe in kg/ha)")]
    bands += table(cols, d, second_line=f"Technik: [{d}.DgTechnik]    Anwender: [{d}.DgAnwender]")
    x0 = 18 + 54 + 8 + 15
    cells = []
    for i, f in enumerate(("NGes", "P2O5Ges", "K2OGes", "MGOGes", "SGes", "CaOGes")):
        cells.append((x0 + i * nut, nut, f"[{s}.{f}|n2]", "right"))
    cells.append((x0 + 6 * nut, 16, f"[{s}.KostDgGes|n2]", "right"))
    bands.append(totals(cells, caption="Summe Düngung"))
    bands.append(band("summary", 12, [
        text(0, 2, 90, 5, f"Nmin: [{s}.NminGes|n2] kg N/ha", size=8.5),
        text(90, 2, WIDTH - 90, 5, f"N gesamt inkl. Nmin: [{s}.InclNmin|n2] kg N/ha", align="right",
             size=8.5, bold=True),
    ]))
    bands.append(sheet_footer())
    return page("1", bands, "page 1: fertilising, shown when the field has fertilising records")


def sheet_plant_protection():
    d = "frdsPsmAnw"
    s = "frdsSchlag"
    cols = [("Datum", 18, f"[{d}.PsmDatum|date]", "left"),
            ("Produkt", 44, f"[{d}.Produkt]", "left"),
            ("Typ", 9, f"[{d}.Typ]", "center"),
            ("Aufwand\nje ha", 18, f"[{d}.PsmMenge|n4]", "right"),
            ("Fläche\nha", 17, f"[{d}.PsmFl|n4]", "right"),
            ("Kosten\n€/ha", 17, f"[{d}.PsmKostHa|n2]", "right"),
            ("Wartezeit\nbis", 19, f"[{d}.PsmWarte|date]", "center"),
            ("Maßnahme", 41, f"[{d}.PsmMassn]", "left")]
    bands = [sheet_header("Pflanzenschutz")]
    bands += table(cols, d, second_line=(
        f"Technik: [{d}.PsmTechnik]   Anwender: [{d}.PsmAnwender]   Wasser: [{d}.PsmWasser] l/ha   "
        f"Düsen: [{d}.PsmDuesen]   Temperatur: [{d}.PsmTemp|n1] °C   Wind: [{d}.PsmWind]   "
        f"Bemerkung: [{d}.PsmBemerk]"))
    bands.append(band("footer", 22, [
        line(0, 0.4, WIDTH, 0.4, 0.4),
        text(0, 1, WIDTH, 20, "", fill=HEAD_FILL),
        text(0, 1, 60, 5, "Kosten Pflanzenschutz (€/ha)", bold=True, size=8),
        text(0, 6.5, 30, 5, "Herbizide", size=8), text(30, 6.5, 25, 5, f"[{s}.HerbGes|n2]", align="right", size=8.5),
        text(62, 6.5, 30, 5, "Insektizide", size=8), text(92, 6.5, 25, 5, f"[{s}.InsekGes|n2]", align="right", size=8.5),
        text(124, 6.5, 30, 5, "Fungizide", size=8), text(154, 6.5, 29, 5, f"[{s}.FungGes|n2]", align="right", size=8.5),
        text(0, 12, 30, 5, "Sonstige", size=8), text(30, 12, 25, 5, f"[{s}.SonstGes|n2]", align="right", size=8.5),
        text(62, 12, 30, 5, "Summe €/ha", size=8, bold=True),
        text(92, 12, 25, 5, f"[{s}.KostPsmGes|n2]", align="right", size=8.5, bold=True),
        text(124, 12, 30, 5, "Summe € gesamt", size=8, bold=True),
        text(154, 12, 29, 5, f"[{s}.KostPsmFlG|n2]", align="right", size=8.5, bold=True),
        line(0, 21, WIDTH, 21, 0.4),
    ]))
    bands.append(sheet_footer())
    return page("2", bands, "page 2: plant protection")


def sheet_soil():
    d = "frdsBUnt"
    cols = [("Datum", 22, f"[{d}.BodenDatum|date]", "left"),
            ("pH", 16, f"[{d}.BodenPh|n2]", "right"),
            ("P2O5\nmg/100 g", 20, f"[{d}.BodenP|n2]", "right"),
            ("Kl.", 10, f"[{d}.TypP]", "center"),
            ("K2O\nmg/100 g", 20, f"[{d}.BodenK|n2]", "right"),
            ("Kl.", 10, f"[{d}.TypK]", "center"),
            ("Mg\nmg/100 g", 20, f"[{d}.BodenMg|n2]", "right"),
            ("Kl.", 10, f"[{d}.TypMg]", "center"),
            ("Kalkbedarf\ndt/ha", 21, f"[{d}.BodenKalk|n2]", "right"),
            ("Neuer\nStandort", 17, f"[{d}.StandNeu|choice:Nein;Ja]", "center"),
            ("Risiko", 17, f"[{d}.Risk|choice:Nein;Ja]", "center")]
    bands = [sheet_header("Bodenuntersuchung")]
    bands += table(cols, d)
    bands.append(sheet_footer())
    return page("3", bands, "page 3: soil analyses")


def sheet_nmin():
    d = "frdsNmin"
    s = "frdsSchlag"
    cols = [("Datum", 28, f"[{d}.NminDatum|date]", "left"),
            ("0–30 cm", 30, f"[{d}.Nmin0|n2]", "right"),
            ("30–60 cm", 30, f"[{d}.Nmin30|n2]", "right"),
            ("60–90 cm", 30, f"[{d}.Nmin60|n2]", "right"),
            ("Nmin\ngesamt", 30, f"[{d}.NminGes|n2]", "right"),
            ("In N-\nBerechnung", 35, f"[{d}.NminBer|choice:Nein;Ja]", "center")]
    bands = [sheet_header("Nmin-Untersuchung (kg N/ha)")]
    bands += table(cols, d)
    bands.append(totals([(118, 30, f"[{s}.NminGes|n2]", "right")], caption="Nmin für die Düngung", caption_w=80))
    bands.append(sheet_footer())
    return page("4", bands, "page 4: Nmin samples")


def sheet_tillage():
    d = "frdsBoBea"
    cols = [("Datum", 22, f"[{d}.BeaDatum|date]", "left"),
            ("Technik", 62, f"[{d}.BeaTechnik]", "left"),
            ("Tiefe\ncm", 20, f"[{d}.BeaTiefe|n1]", "right"),
            ("Bemerkung", 79, f"[{d}.BeaBemerk]", "left")]
    bands = [sheet_header("Bodenbearbeitung")]
    bands += table(cols, d)
    bands.append(sheet_footer())
    return page("5", bands, "page 5: tillage")


def sheet_irrigation():
    d = "frdsBereg"
    cols = [("Datum", 22, f"[{d}.BerDatum|date]", "left"),
            ("Art", 62, f"[{d}.BerArt]", "left"),
            ("Menge\nm³", 24, f"[{d}.BerMenge]", "right"),
            ("Stadium", 75, f"[{d}.BerStadium]", "left")]
    bands = [sheet_header("Beregnung")]
    bands += table(cols, d)
    bands.append(sheet_footer())
    return page("6", bands, "page 6: irrigation")


def sheet_harvest():
    d = "frdsErnte"
    s = "frdsSchlag"
    cols = [("Datum", 18, f"[{d}.ErnDatum|date]", "left"),
            ("Frucht", 37, f"[{d}.ErnFrucht]", "left"),
            ("Verfahren", 24, f"[{d}.ErnVerfahr]", "left"),
            ("Stadium", 18, f"[{d}.ErnStadium]", "left"),
            ("Ertrag\ndt/ha", 16, f"[{d}.ErnMenge|n2]", "right"),
            ("Fläche\nha", 16, f"[{d}.ErnFl|n4]", "right"),
            ("Fallzahl", 13, f"[{d}.Fallzahl|n0]", "right"),
            ("Protein\n%", 14, f"[{d}.Protein|n2]", "right"),
            ("Öl\n%", 13, f"[{d}.Oel|n2]", "right"),
            ("Zucker\n%", 14, f"[{d}.Zucker|n2]", "right")]
    bands = [sheet_header("Ernte")]
    bands += table(cols, d, second_line=(
        f"Stärke: [{d}.Staerke|n2] %   Erlös: [{d}.ErnErlDt|n2] €/dt   "
        f"Nebenleistung: [{d}.Nebenleist|n2] €   Bemerkung: [{d}.ErnBem]"))
    bands.append(band("footer", 9, [
        line(0, 0.4, WIDTH, 0.4, 0.4),
        text(0, 1, WIDTH, 6.5, "", fill=HEAD_FILL),
        text(0, 1, 40, 6.5, "Summe Ernte", bold=True, size=8),
        text(40, 1, 48, 6.5, f"Ertrag [{s}.GesErtr|n2] dt/ha", bold=True, size=8.5),
        text(88, 1, 45, 6.5, f"Erlös [{s}.SumErnte|n2] €", align="right", bold=True, size=8.5),
        text(133, 1, 50, 6.5, f"Nebenleist. [{s}.SumNeben|n2] €", align="right", bold=True, size=8.5),
        line(0, 7.9, WIDTH, 7.9, 0.4),
    ]))
    bands.append(sheet_footer())
    return page("7", bands, "page 7: harvest")


def sheet_harvest_details():
    d = "frdsErnte"
    bands = [sheet_header("Ernte: Angaben zur Qualitätssicherung")]
    items, h = pairs([
        [("Erntedatum", f"[{d}.ErnDatum|date]"), ("Frucht", f"[{d}.ErnFrucht]")],
        [("Parzelle", f"[{d}.ErnParz]"), ("Satz", f"[{d}.ErnSatz]")],
        [("Bonitur", f"[{d}.ErnBonitur]"), ("Bodenzustand", f"[{d}.ErnBoden|choice:optimal;gut;schlecht]")],
        [("Witterung", f"[{d}.ErnWitt|choice:optimal;gut;schlecht]"),
         ("Knollenzustand", f"[{d}.ErnZust|choice:optimal;gut;schlecht]")],
        [("Innere Mängel", f"[{d}.ErnInnen|choice:Nein;Ja], [{d}.ErnInnenP|n2] %"),
         ("Äußere Mängel", f"[{d}.ErnAussen|choice:Nein;Ja], [{d}.ErnAussenP|n2] %")],
        [("Lieferschein-Nr.", f"[{d}.ErnLiefer]"), ("Lager", f"[{d}.ErnLager]")],
        [("Nebenerzeugnis abgefahren", f"[{d}.ErnNeben|choice:Nein;Ja]"), ("Besonderheiten", f"[{d}.ErnBesond]")],
    ], label_w=40, top=2.5)
    items.append(line(0, h + 1.5, WIDTH, h + 1.5, 0.4))
    bands.append(band("data", h + 4, items, dataset=d, stretch=True))
    bands.append(sheet_footer())
    return page("8", bands, "page 8: harvest details for certification, one block per harvest")


def sheet_measures():
    d = "frdsAum"
    cols = [("Maßnahme", 62, f"[{d}.AumVerf]", "left"),
            ("Nicht\ndurchgeführt", 20, f"[{d}.NDurchg|check]", "center"),
            ("von", 22, f"[{d}.AumDatVon|date]", "center"),
            ("bis", 22, f"[{d}.AumDatBis|date]", "center"),
            ("Zusatzangaben", 39, f"[{d}.AumZusAng]", "left"),
            ("Mahd von\ninnen", 18, f"[{d}.AumMahd|choice:Nein;Ja]", "center")]
    bands = [sheet_header("Agrarumweltmaßnahmen")]
    bands += table(cols, d)
    bands.append(sheet_footer())
    return page("9", bands, "page 9: agri-environment measures")


def field_sheet():
    return report("Schlaginformation", [
        sheet_page0(), sheet_fertilising(), sheet_plant_protection(), sheet_soil(), sheet_nmin(),
        sheet_tillage(), sheet_irrigation(), sheet_harvest(), sheet_harvest_details(), sheet_measures()])


# ---------------------------------------------------------------- overview

def overview():
    s = "frdsSchlagGes"
    k = "frdsKult"
    bands = [band("pageHeader", 22, [
        text(0, 0, 120, 8, "Anbauübersicht", size=15, bold=True),
        text(120, 0, WIDTH - 120, 8, f"Anbaujahr [{s}.Jahr]", align="right", size=11, bold=True),
        text(0, 8, WIDTH, 6, f"Betrieb [{s}.Vorname] [{s}.Nachname]", size=11, bold=True),
        text(0, 14, WIDTH, 5, "Schläge des Anbaujahres, ohne Schläge mit der Hauptfrucht 000", size=8, color=GREY),
        line(0, 20, WIDTH, 20, 0.5),
    ])]
    cols = [("Nr.", 10, f"[{s}.SchlagNr]", "right"),
            ("Schlag", 36, f"[{s}.SchlagName]", "left"),
            ("Fläche ha", 20, f"[{s}.SchlagHa|n4]", "right"),
            ("Hauptfrucht", 42, f"[{s}.HauptfrNr]", "left"),
            ("Sorte", 22, f"[{s}.Sorte]", "left"),
            ("Erntejahr", 16, f"[{s}.Erntejahr]", "center"),
            ("Vorfrucht", 37, f"[{s}.VorfrNr]", "left")]
    bands += table(cols, s)
    bands.append(totals([(46, 20, f"[SUM({s}.SchlagHa)|n4]", "right"),
                         (66, 70, "ha auf [COUNT(frdsSchlagGes)] Schlägen", "left")], caption="Summe"))
    # Area per crop, then the pie.
    bands.append(band("columnHeader", 16, [
        text(0, 4, WIDTH, 6, "Fläche je Hauptfrucht", bold=True, size=9.5, frame="bottom"),
        text(0, 11, 90, 5, "Hauptfrucht", bold=True, size=7.5, frame="top,bottom", fill=HEAD_FILL),
        text(90, 11, 25, 5, "Erntejahr", align="center", bold=True, size=7.5, frame="top,bottom", fill=HEAD_FILL),
        text(115, 11, 30, 5, "Fläche ha", align="right", bold=True, size=7.5, frame="top,bottom", fill=HEAD_FILL),
        text(145, 11, 38, 5, "", frame="top,bottom", fill=HEAD_FILL),
    ]))
    bands.append(band("data", 5, [
        text(0, 0, 90, 5, f"[{k}.HauptfrNr]", size=8.5, wrap=True),
        text(90, 0, 25, 5, f"[{k}.Erntejahr]", align="center", size=8.5),
        text(115, 0, 30, 5, f"[{k}.SUMHA|n4]", align="right", size=8.5),
        line(0, 5, 145, 5, 0.15, "#999999"),
    ], dataset=k, stretch=True))
    bands.append(band("summary", 130, [
        '<picture x="16.5" y="6" w="150" h="120">Diagramm</picture>',
    ]))
    bands.append(band("pageFooter", 8, [
        line(0, 1, WIDTH, 1, 0.3),
        text(0, 2, 120, 5, "Anbauübersicht · erstellt am [DATE]", size=7.5, color=GREY),
        text(120, 2, WIDTH - 120, 5, "Seite [PAGE] von [PAGES]", align="right", size=7.5, color=GREY),
    ]))
    return report("Anbauübersicht", [page("0", bands, "the farm's fields, the area per crop and the pie")])


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    (out / "SchlagInfo.lrf").write_text(field_sheet(), encoding="utf-8")
    (out / "Uebersicht.lrf").write_text(overview(), encoding="utf-8")


if __name__ == "__main__":
    main()
