/*
 * Defines the global PrgConf object of type TPrgConf for this module.
 */
#include "core/struktur.h"

TPrgConf PrgConf;
