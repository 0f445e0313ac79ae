// Button events: press, long press and release, delivered to registered handlers.
#pragma once
void BUTTON_Handler();
