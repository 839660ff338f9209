#pragma once
// The record card hands what the lower floors need to know of its pages down
// to them: the button rules get each page's key, controls and lists, the data
// module the indexes of the tables that hang on a field. The shell calls it
// when the program starts; a card made on its own calls it too. Calling it
// again changes nothing.
//
// A kind of a field's records that is not complete is refused: without its
// assignment list a page would store empty records without a word. After
// registering, RegisterRecordCard checks every kind of the card's tables
// against the definitions library and throws MissingComponentError naming
// the kind and the key it lacks, so that the card does not open.

#include <QString>

#include <functional>

void RegisterRecordCard();

// What the definitions library answers by key; a test leaves a key out to
// see the refusal.
struct CardDefinitions {
    std::function<QString(const QString &)> list;        // grid and button lists (default GetDefinition)
    std::function<QString(const QString &)> assignments; // assignment lists (default GetFieldAssignments)
    std::function<QString(const QString &)> sql;         // statements, the field key as "?" (default GetSql)
};
// The real library's answers.
CardDefinitions LibraryCardDefinitions();

// Throws MissingComponentError when a kind of the card's tables lacks a
// name in the tables, or the definitions lack its assignment list, its grid
// list, the entries of its buttons in the card's button list BTNKART, or its
// SQL statement. The message names the kind and the key.
void CheckRecordKinds(const CardDefinitions &definitions);
