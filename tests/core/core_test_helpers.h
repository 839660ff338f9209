#pragma once
// Helpers shared by the tests of the core services.

#include "core/Messages.h"
#include "core/struktur.h"

#include <QList>
#include <QString>

#include <clocale>
#include <string>

// Records every message box instead of showing it and answers with `answer`.
class RecordingPresenter {
public:
    explicit RecordingPresenter(int answer = MessageAnswerOk)
        : answer_(answer), scope_([this](const MessageRequest &request) {
              shown.append(request);
              return answer_;
          })
    {
    }
    QList<MessageRequest> shown;

private:
    int answer_;
    ScopedMessagePresenter scope_;
};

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
