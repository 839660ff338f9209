// A window reaching up into the shell: the layer check must refuse it.
#include "core/widgets/FormHost.h"
#include "shell/MainWindow.h"
