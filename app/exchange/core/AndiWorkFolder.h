#pragma once
// The folders a run of the exchange makes for itself (the work folder the
// export is unpacked into, the pdf step's scratch folder, the workbook
// writer's folder): the program's scratch folders (ScratchFiles.h), which
// prove themselves the program's and are removed with what the run made in
// them, at the end of the run or, after a kill, by a later one.

#include "core/services/ScratchFiles.h"

#include <QString>

// A scratch folder that throws ExchangeError when it cannot be made.
class WorkFolder : public ScratchFolder {
public:
    using Naming = ScratchFolder::Naming;
    using Contents = ScratchFolder::Contents;
    explicit WorkFolder(const QString &wanted, Naming naming = Naming::NumberedSibling,
                        Contents contents = Contents::Listed);
};
