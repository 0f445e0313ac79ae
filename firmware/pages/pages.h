// The page table, page switching and menus.
#pragma once
void PAGE_Init();
void PAGE_Event();
void PAGE_Test();
