// A ground-floor file reaching up into a window: the layer check must refuse it.
#include "core/services/Texts.h"
#include "records/kartei.h"
