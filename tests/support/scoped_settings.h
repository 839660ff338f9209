#pragma once
// Settings of the process that a test changes for its own lifetime: the
// program folder, the process locale and environment variables.

#include "core/services/struktur.h"

#include <QByteArray>
#include <QString>

#include <clocale>
#include <optional>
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

// Sets an environment variable (or removes it, for a null value) and restores
// what was there before.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        set(value.isNull() ? std::nullopt : std::optional<QByteArray>(value));
    }
    ~ScopedEnvironmentVariable() { set(had_ ? std::optional<QByteArray>(previous_) : std::nullopt); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &value) const
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char *name_;
    bool had_;
    QByteArray previous_;
};
