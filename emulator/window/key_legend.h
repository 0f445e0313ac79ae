// The window's key legend (F1): the key map, made from the key handler's own tables, and the
// window's function keys, in a window of its own.
#pragma once

// Opens the legend beside the window at (x, y, w), or closes it when it is open.
void LEGEND_Toggle(int x, int y, int w);
