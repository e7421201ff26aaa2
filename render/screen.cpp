// The screen size the renderer draws for, set by the client before drawing.
#include "render/render.h"

int xres = 800, yres = 600;
