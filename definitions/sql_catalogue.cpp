// SQL statements answered by DGetSqlDB, in lookup order. Each statement is fixed
// text with parameter places filled from A1..A3:
//   - a parameter written as `a1` is inserted verbatim, byte for byte;
//   - quoted(a1) inserts it between single quotes, each single quote doubled;
//   - a clause under `if (!aN.empty())` is present only when that parameter is not
//     empty (a blank is not empty: nothing is trimmed).
// Nothing is checked: a parameter that breaks the syntax is passed on unchanged and
// the database reports the error.
#include "catalogues.h"

#include <initializer_list>

namespace tabdef {
namespace {

// Appends the pieces in the given order. A piece built by quoted() is a temporary that lives until
// the end of the full call, so its view stays valid while it is appended.
void add(std::string& q, std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces)
        q.append(piece);
}

// Worked example: ab'c becomes 'ab''c', which is seven characters: two enclosing quotes plus one
// doubled quote.
std::string quoted(std::string_view text)
{
    std::string out;
    // Reserves room for the two enclosing quotes only. Each doubled quote adds one more byte,
    // which may force the string to grow.
    out.reserve(text.size() + 2);
    out.push_back('\'');
    for (char c : text) {
        // The extra quote is pushed before the character itself, so each quote in the input comes
        // out as two.
        if (c == '\'')
            out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

} // namespace

// Keys are compared exactly and case-sensitively, in the order of the chain. A parameter that a
// key does not use is ignored.
std::string sqlText(std::string_view key, std::string_view a1, std::string_view a2,
                    std::string_view a3)
{
    std::string q;
    if (key == "BETR") {
        add(q, {"SELECT betrieb.* FROM betrieb"});
    } else if (key == "SCHLAG") {
        // a1 and a2 are written unquoted, so they must be numeric text. Example: a1=7, a2=2021 and
        // an empty a3 give "SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = 7) AND
        // (schlag.Jahr = 2021)) ORDER BY schlag.SchlagNr".
        add(q, {"SELECT schlag.* FROM schlag WHERE ((schlag.idBetrieb = ", a1,
                ") AND (schlag.Jahr = ", a2, ")"});
        // INSTR returns 0 when a3 does not occur, so rows whose HauptfrNr does not contain a3 are
        // kept. INSTR on NULL yields NULL rather than 0, so NULL rows need their own test.
        if (!a3.empty())
            add(q, {" AND ((INSTR(schlag.HauptfrNr,", quoted(a3),
                    ") = 0) OR (schlag.HauptfrNr IS NULL))"});
        add(q, {") ORDER BY schlag.SchlagNr"});
    } else if (key == "KULT") {
        // (1=1) opens the outer parenthesis so that each optional clause can begin with AND. With
        // a1 and a2 empty, every row matches.
        add(q, {"SELECT kultur.* FROM kultur WHERE ((1=1)"});
        // a1 is inserted twice. A row qualifies when its GVJahr..GBJahr range, cast to integers,
        // contains a1.
        if (!a1.empty())
            add(q, {" AND ((CAST(kultur.GVJahr AS INTEGER) <= ", a1,
                    ") AND (CAST(kultur.GBJahr AS INTEGER) >= ", a1, "))"});
        if (!a2.empty())
            add(q, {" AND (kultur.KultCode = ", quoted(a2), ")"});
        add(q, {") ORDER BY kultur.KultCode,kultur.GVJahr"});
        // LIMIT follows ORDER BY, so the first a3 rows in KultCode and GVJahr order are returned.
        if (!a3.empty())
            add(q, {" LIMIT ", a3});
    } else if (key == "BUNT") {
        add(q, {"SELECT bodenunt.* FROM bodenunt"});
        // With an empty a1 the whole table is listed. BBEA, NMIN, DGANW, PSMANW, BEREG, AUM and
        // ERN follow the same pattern, each sorted by its own date column.
        if (!a1.empty())
            add(q, {" WHERE (bodenunt.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY bodenunt.BodenDatum"});
    } else if (key == "ANW") {
        add(q, {"SELECT anwender.* FROM anwender"});
    } else if (key == "DUNG") {
        add(q, {"SELECT duenger.* FROM duenger"});
    } else if (key == "TECH") {
        add(q, {"SELECT technik.* FROM technik"});
    } else if (key == "PSM") {
        add(q, {"SELECT psm.* FROM psm"});
    } else if (key == "MASSN") {
        add(q, {"SELECT massnahme.* FROM massnahme"});
    } else if (key == "RSCHLAG") {
        add(q, {"SELECT schlag.* FROM schlag WHERE (schlag.idSchlag = ", a1,
                ") ORDER BY schlag.SchlagNr"});
    } else if (key == "USCHLAG") {
        // Unlike SCHLAG, this key fixes the HauptfrNr filter to '000' instead of taking it from a
        // parameter.
        add(q, {"SELECT Vorname, Nachname, schlag.* FROM betrieb LEFT OUTER JOIN "
                "schlag ON (betrieb.idBetrieb = schlag.idBetrieb) WHERE "
                "((betrieb.idBetrieb = ", a1, ") AND (schlag.Jahr = ", a2,
                ") AND ((INSTR(schlag.HauptfrNr,'000') = 0) OR (schlag.HauptfrNr "
                "IS NULL))) ORDER BY schlag.SchlagNr"});
    } else if (key == "BBEA") {
        add(q, {"SELECT bodenbea.* FROM bodenbea"});
        if (!a1.empty())
            add(q, {" WHERE (bodenbea.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY bodenbea.BeaDatum"});
    } else if (key == "NMIN") {
        add(q, {"SELECT nmin.* FROM nmin"});
        if (!a1.empty())
            add(q, {" WHERE (nmin.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY nmin.NminDatum"});
    } else if (key == "DGANW") {
        add(q, {"SELECT duengung.* FROM duengung"});
        if (!a1.empty())
            add(q, {" WHERE (duengung.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY duengung.DgDatum"});
    } else if (key == "PSMANW") {
        add(q, {"SELECT psmanw.* FROM psmanw"});
        if (!a1.empty())
            add(q, {" WHERE (psmanw.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY psmanw.PsmDatum"});
    } else if (key == "BEREG") {
        add(q, {"SELECT bereg.* FROM bereg"});
        if (!a1.empty())
            add(q, {" WHERE (bereg.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY bereg.BerDatum"});
    } else if (key == "AUM") {
        add(q, {"SELECT aum.* FROM aum"});
        if (!a1.empty())
            add(q, {" WHERE (aum.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY aum.AumDatVon"});
    } else if (key == "ERN") {
        add(q, {"SELECT ernte.* FROM ernte"});
        if (!a1.empty())
            add(q, {" WHERE (ernte.idSchlag = ", a1, ")"});
        add(q, {" ORDER BY ernte.ErnDatum"});
    } else if (key == "NMINGES") {
        // TOTAL yields 0.0 when no row matches, so the query always returns one row. Only rows
        // with NminBer = '1' are summed.
        add(q, {"SELECT TOTAL(nmin.NminGes) AS NMGES FROM nmin WHERE "
                "((nmin.idSchlag = ", a1, ") AND (nmin.NminBer = '1'))"});
    } else if (key == "DGGES") {
        add(q, {"SELECT TOTAL(N) As vSumN, TOTAL(P2O5) As vSumP, TOTAL(K2O) As "
                "vSumK, TOTAL(MgO) As vSumMg, TOTAL(S) As vSumS, TOTAL(CaO) As "
                "vSumCa, TOTAL(DgKostHa) As vSumKost FROM duengung WHERE "
                "(duengung.idSchlag = ", a1, ")"});
    } else if (key == "PSMSUMGES") {
        // a2 follows psmanw.Typ with no operator, so a2 must carry the comparison itself, for
        // example "= 1" or "IN (1,2)". PSMSUMHA uses the same pattern.
        add(q, {"SELECT TOTAL(PsmKostHa * PsmFl) As vSumPsm FROM psmanw WHERE "
                "((psmanw.idSchlag = ", a1, ") AND (psmanw.Typ ", a2, "))"});
    } else if (key == "PSMSUMHA") {
        add(q, {"SELECT TOTAL(PsmKostHa) As vSumPsm FROM psmanw WHERE "
                "((psmanw.idSchlag = ", a1, ") AND (psmanw.Typ ", a2, "))"});
    } else if (key == "ERNGES") {
        add(q, {"SELECT TOTAL(ErnMenge*ErnFl) As GesErn,TOTAL(ErnMenge*ErnErlDt) "
                "As SumErn,TOTAL(Nebenleist) As SumNeb FROM ernte WHERE "
                "(ernte.idSchlag = ", a1, ")"});
    } else if (key == "ANBGES") {
        // Returns one row per HauptfrNr and Erntejahr pair with the summed SchlagHa. idBetrieb and
        // Jahr in each row equal the filter values.
        add(q, {"SELECT idBetrieb,Jahr,HauptfrNr,Erntejahr,TOTAL(SchlagHa) AS "
                "SUMHA FROM schlag WHERE ((schlag.idBetrieb = ", a1, ") AND (schlag.Jahr = ",
                a2,
                ") AND ((INSTR(schlag.HauptfrNr,'000') = 0) OR (schlag.HauptfrNr "
                "IS NULL))) GROUP BY schlag.HauptfrNr,schlag.Erntejahr"});
    } else if (key == "DELDAT") {
        // The string holds two statements separated by a semicolon. It empties the table named in
        // a1, then sets that table's SQLITE_SEQUENCE counter to 0. The name appears verbatim as
        // the table and quoted as the name value.
        add(q, {"DELETE FROM ", a1, ";UPDATE SQLITE_SEQUENCE SET seq = 0 WHERE (name = ",
                quoted(a1), ")"});
    } else if (key == "ANDI") {
        add(q, {"SELECT * FROM t_andi ORDER BY t_andi.SchlagNr"});
    } else if (key == "SUMANDI") {
        // a1 names a t_andi column. NULL values count as 0, the sum is rounded to four places, and
        // the outer IFNULL turns a sum over no rows into 0.
        add(q, {"SELECT IFNULL(ROUND(CAST(SUM(IFNULL(t_andi.", a1,
                ",0)) AS REAL(18,4)),4),0) AS FSUM FROM t_andi WHERE "
                "(t_andi.SchlagNr = ", a2, ")"});
    }
    // Empty when the key matched none of the branches.
    return q;
}

} // namespace tabdef
