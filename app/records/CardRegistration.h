#pragma once
// The record card hands what the lower floors need to know of its pages down
// to them: the button rules get each page's key, controls and lists, the data
// module the indexes of the tables that hang on a field. The shell calls it
// when the program starts; a card made on its own calls it too. Calling it
// again changes nothing.

void RegisterRecordCard();
