#pragma once
// Settings of the process that a test changes for its own lifetime: the
// program folder and the process locale.

#include "core/services/struktur.h"

#include <QString>

#include <clocale>
#include <string>

// Points the program folder somewhere else for the lifetime of the object.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const QString &folder) : previous_(PrgConf.ProgramFolder)
    {
        PrgConf.ProgramFolder = folder;
    }
    ~ScopedProgramFolder() { PrgConf.ProgramFolder = previous_; }
    ScopedProgramFolder(const ScopedProgramFolder &) = delete;
    ScopedProgramFolder &operator=(const ScopedProgramFolder &) = delete;

private:
    QString previous_;
};

// Switches the process locale (what a German desktop session sets) and restores
// the previous one. active() is false when the system lacks the locale.
class ScopedProcessLocale {
public:
    explicit ScopedProcessLocale(const char *name)
    {
        const char *current = std::setlocale(LC_ALL, nullptr);
        previous_ = current ? current : "C";
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedProcessLocale(const ScopedProcessLocale &) = delete;
    ScopedProcessLocale &operator=(const ScopedProcessLocale &) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};
