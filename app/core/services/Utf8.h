#pragma once
// A text literal of our sources as a QString. The sources are UTF-8, so a
// literal with umlauts ("Schläge") is decoded as UTF-8, never as Latin-1.
// Included by the .cpp files that use it, never by a header: a file that
// keeps a helper of the same name of its own stays unambiguous.

#include <QString>

inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}
