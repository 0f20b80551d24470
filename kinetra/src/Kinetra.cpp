#include "kinetra/Kinetra.h"

extern "C" int KIN_Initialisation(int, int, int)
{
    return 0;
}

extern "C" int KIN_End()
{
    return 0;
}
