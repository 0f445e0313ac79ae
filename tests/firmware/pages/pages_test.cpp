// The page framework on its own: page names, quick-page choices and the quick-page cycle, and the
// modal lock on page changes. The screens themselves are checked by the scenarios in
// tests/scenarios/pages/.
#include <gtest/gtest.h>

#include <cstring>

#include "emulator/headless/headless.h"
#include "firmware/config/model.h"
#include "firmware/pages/pages.h"

namespace {

class Pages : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        memset(&Model, 0, sizeof(Model));
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
};

TEST_F(Pages, NamesOfPagesAndOfNone) {
    EXPECT_STREQ(PAGE_GetName(PAGEID_MAIN), "None");
    EXPECT_STREQ(PAGE_GetName(PAGEID_MENU), "None");
    EXPECT_STREQ(PAGE_GetName(PAGEID_MIXER), "Mixer");
    EXPECT_STREQ(PAGE_GetName(PAGEID_SPLASH), "Welcome");
    EXPECT_STREQ(PAGE_GetName(PAGE_COUNT), "None"); // beyond the table
}

TEST_F(Pages, BoxSourceFileNames) {
    char buffer[24];
    EXPECT_STREQ(GetBoxSourceReal(buffer, 0), "None");
    EXPECT_STREQ(GetBoxSourceReal(buffer, 63), "Ch1");                 // the first output channel
    EXPECT_STREQ(GetBoxSourceReal(buffer, 63 + NUM_CHANNELS), "None"); // beyond the channels
}

TEST_F(Pages, QuickPageChoicesFollowTheMixerMode) {
    struct Case {
        unsigned page;
        bool advanced, standard;
    };
    const Case cases[] = {
        {PAGEID_MAIN, true, true},     {PAGEID_REVERSE, false, true}, {PAGEID_SWITCHASSIGN, false, true},
        {PAGEID_MIXER, true, false},   {PAGEID_TRIM, true, true},     {PAGEID_SCANNER, true, true},
        {PAGEID_SPLASH, false, false}, {PAGE_COUNT, false, false},
    };
    for (const Case &c : cases) {
        Model.mixer_mode = MIXER_ADVANCED;
        EXPECT_EQ(PAGE_IsValid(c.page), c.advanced) << c.page;
        Model.mixer_mode = MIXER_STANDARD;
        EXPECT_EQ(PAGE_IsValid(c.page), c.standard) << c.page;
    }
}

TEST_F(Pages, QuickCycleSkipsUnsetSlotsBothWays) {
    const uint8_t slots[NUM_QUICKPAGES] = {0, PAGEID_TIMER, 1, PAGEID_TELEMMON};
    memcpy(Model.layout.quickpage, slots, sizeof slots);
    const unsigned forward[] = {PAGEID_TIMER, PAGEID_TELEMMON, PAGEID_MAIN, PAGEID_TIMER};
    for (unsigned want : forward) {
        PAGE_ChangeQuick(1);
        EXPECT_EQ(PAGE_GetID(), want);
    }
    const unsigned back[] = {PAGEID_MAIN, PAGEID_TELEMMON, PAGEID_TIMER};
    for (unsigned want : back) {
        PAGE_ChangeQuick(-1);
        EXPECT_EQ(PAGE_GetID(), want);
    }
}

TEST_F(Pages, QuickCycleWithoutPagesStaysOnTheMainPage) {
    // 0 and 1 are unset; an id beyond the page table counts as unset too.
    const uint8_t slots[NUM_QUICKPAGES] = {0, 1, 200, 0};
    memcpy(Model.layout.quickpage, slots, sizeof slots);
    PAGE_ChangeQuick(1);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    PAGE_ChangeQuick(-1);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(Pages, ModalPageIsNotLeft) {
    PAGE_ChangeByID(PAGEID_TIMER, -1);
    ASSERT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(PAGE_SetModal(1), 0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
    EXPECT_EQ(PAGE_SetModal(0), 1);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    PAGE_ChangeByID(PAGE_COUNT, 0); // an unknown id changes nothing
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

} // namespace
