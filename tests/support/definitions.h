#pragma once
// The real definitions library, as the build made it (its path comes from the
// build), for the tests that need the program's definitions.

#include "core/services/DllFunc.h"

#include <QString>

inline const QString kDefinitionsLibrary = QStringLiteral(DIDUD_DEFINITIONS_LIBRARY);

// Uses the real definitions library for the lifetime of the object.
struct RealDefinitions {
    RealDefinitions() { SetDefinitionsLibraryPath(kDefinitionsLibrary); }
    ~RealDefinitions() { SetDefinitionsLibraryPath({}); }
    RealDefinitions(const RealDefinitions &) = delete;
    RealDefinitions &operator=(const RealDefinitions &) = delete;
};
