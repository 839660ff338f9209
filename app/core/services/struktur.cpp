/*
 * Defines the single global program settings record, PrgConf, of type TPrgConf.
 */
#include "core/services/struktur.h"

TPrgConf PrgConf;
