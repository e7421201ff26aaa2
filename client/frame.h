#pragma once
// One frame of the client: timing gate, input, network, simulation, keys,
// drawing and presentation.
void clientframe();
