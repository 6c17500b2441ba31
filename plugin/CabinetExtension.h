#pragma once
// The plug-in's own cabinet-response extension. Its declaration sits with the other CLAP declarations, where the
// faces, which know the plug-in only through CLAP, can reach it too.
#include "clapcompat/CabinetResponse.h"
