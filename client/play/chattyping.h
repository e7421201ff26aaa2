#pragma once
// Chat typing in the frame's key step.

// Chat: answers 1 when the key step ends here (typing, or chat just opened).
int handlechat(int ch);
