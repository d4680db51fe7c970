/* Board configuration of drv_taviro: the Taviro, Belvane and Corvix variants. */
#ifndef UTAVIRO_H
#define UTAVIRO_H
#include "taviro_core.h"
#endif
