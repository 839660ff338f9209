// A widget-free part of a module reaching into the widget kit: the layer
// check must refuse it.
#include "core/data/Dataset.h"
#include "core/widgets/FormHost.h"
