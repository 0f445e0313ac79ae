// The retained list of screen objects.
#pragma once
void GUI_HandleButtons(int enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
// Move-to-select: hands the source number of a moved control to the selected value selector.
void GUI_HandleInput(int source);
