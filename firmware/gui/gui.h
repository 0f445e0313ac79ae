// The retained list of screen objects.
#pragma once
void GUI_HandleButtons(int enable);
void GUI_DrawScreen();
void GUI_RefreshScreen();
