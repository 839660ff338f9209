# The number routines round in extended precision: the hardware's long double
# on x86, a software version elsewhere. This switch builds the software version
# on x86 as well, so that it can be checked there against the same tests.
option(DIDUD_SOFT_EXTENDED "Use the software extended precision even where long double has it" OFF)
if(DIDUD_SOFT_EXTENDED)
  target_compile_definitions(didudcore PUBLIC DIDUD_SOFT_EXTENDED)
endif()
