// What the standard-mixer pages share: finding a function's rules, the names of flight modes and
// channels, a rule's result for the graphs, the channel list layout and the nine curve points.
#pragma once
#include <cstdint>

#include "mixer.h"
#include "stdmixer.h"
#include "pages/pages.h"

// The first max active rules of channel index dest, in list order, into set; the entries after the
// count are set to none. Returns the count.
unsigned STDMIX_GetMixers(Mixer **set, unsigned dest, unsigned max);
// "Normal", "Idle Up 1", "Idle Up 2", any other "Thr hold" (translated).
const char *STDMIX_ModeName(unsigned mode);
// Row label of channel index (data): the protocol's input for the first channels, else GEAR, PIT,
// AUX2 ...
const char *STDMIX_channelname_cb(guiObject *obj, const void *data);
// The rule's result for an input: its curve of the (possibly inverted) input, its gain and offset,
// limited to min..max.
int32_t STDMIX_EvalMixerCb(int32_t input, const Mixer *mixer, int32_t max, int32_t min);

// A channel list page: the title, and the value and press callbacks of each row's selector (the
// channel index is their data).
struct StandardPageDesc {
    const char *title;
    const char *(*value_cb)(guiObject *obj, int dir, void *data);
    void (*press_cb)(guiObject *obj, void *data);
};
void STANDARD_Init(const StandardPageDesc *desc);

// The nine point selectors of the curves pages (in gui_objs.stdcurves), with their value and press
// callbacks; the point index is their data.
void STANDARD_DrawCurvePoints(const char *(*value_cb)(guiObject *obj, int dir, void *data),
                              void (*press_cb)(guiObject *obj, void *data));

// The steps every standard page starts with: not modal, no objects, the page's key handler.
void STANDARD_StartPage(PageActionCB action);
// Shows only "Invalid model ini!": the model's rules do not fit the page's function.
void STANDARD_ShowInvalid();
// Exit goes back to the menu, releases are consumed.
unsigned STANDARD_DefaultAction(uint32_t buttons, uint8_t flags, void *data);

inline void *STANDARD_Data(unsigned v) { return reinterpret_cast<void *>(static_cast<uintptr_t>(v)); }
inline unsigned STANDARD_DataValue(const void *d) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(d));
}
