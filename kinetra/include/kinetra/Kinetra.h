#pragma once

// The collision and visualisation layer's interface (being built).
extern "C" int KIN_Initialisation(int visualise, int showViewer, int flags);
extern "C" int KIN_End();
