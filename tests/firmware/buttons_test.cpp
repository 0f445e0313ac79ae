// Button events on the emulated clock: press, long press and release sequences, the order and
// filters of the handler chain, and handlers that change the chain while an event is delivered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "firmware/buttons.h"
#include "firmware/target.h"

namespace {

struct Event {
    std::string who;
    uint32_t buttons;
    uint8_t flags;
    uint32_t ms;
    bool operator==(const Event &o) const {
        return who == o.who && buttons == o.buttons && flags == o.flags && ms == o.ms;
    }
};
std::ostream &operator<<(std::ostream &os, const Event &e) {
    return os << "{" << e.who << " 0x" << std::hex << e.buttons << " 0x" << int{e.flags} << std::dec << " @"
              << e.ms << "}";
}

std::vector<Event> events;

// A handler that records what it is offered and answers with `accept` (which may also act on the
// chain).
struct Handler {
    std::string name;
    std::function<bool(uint32_t, uint8_t)> accept = [](uint32_t, uint8_t) { return true; };
    ButtonAction action{};
    static unsigned cb(uint32_t buttons, uint8_t flags, void *data) {
        auto *h = static_cast<Handler *>(data);
        events.push_back({h->name, buttons, flags, CLOCK_getms()});
        return h->accept(buttons, flags) ? 1 : 0;
    }
    void add(uint32_t mask, uint8_t flags) { BUTTON_RegisterCallback(&action, mask, flags, cb, this); }
    ~Handler() { BUTTON_UnregisterCallback(&action); }
};

constexpr uint8_t ALL = BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;
constexpr uint8_t PRIO = BUTTON_PRIORITY;
constexpr uint32_t B9 = CHAN_ButtonMask(BUT_LEFT), B12 = CHAN_ButtonMask(BUT_UP),
                   B13 = CHAN_ButtonMask(BUT_ENTER);

class Buttons : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        events.clear();
        gui.buttons = 0;
        run(100); // the clock starts at 100 ms, scans every 5 ms as the event loop does
    }
    // Lets `ms` milliseconds pass, scanning on every 5 ms tick (or every millisecond).
    static void run(uint32_t ms, uint32_t scan_every = 5) {
        for (uint32_t i = 0; i < ms; i++) {
            HEADLESS_Tick();
            if (CLOCK_getms() % scan_every == 0) BUTTON_Handler();
        }
    }
    static void down(uint32_t mask) { gui.buttons |= mask; }
    static void up(uint32_t mask) { gui.buttons &= ~mask; }
    static std::vector<std::string> order() {
        std::vector<std::string> w;
        for (const auto &e : events)
            w.push_back(e.who);
        return w;
    }
};

TEST_F(Buttons, DecliningPriorityHandlerNeverSeesTheRelease) {
    Handler first{"first", [](uint32_t, uint8_t) { return false; }}, second{"second"};
    second.add(B13, ALL);
    first.add(B13, ALL | PRIO);
    down(B13);
    run(50);
    up(B13);
    run(50);
    const std::vector<Event> want = {{"first", B13, BUTTON_PRESS, 105},
                                     {"second", B13, BUTTON_PRESS, 105},
                                     {"second", B13, BUTTON_RELEASE, 155}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, HoldingGivesLongPressesFrom500msEvery100msAndAMarkedRelease) {
    Handler h{"h"};
    h.add(B12, ALL);
    down(B12);
    run(800);
    up(B12);
    run(20);
    const std::vector<Event> want = {{"h", B12, BUTTON_PRESS, 105},
                                     {"h", B12, BUTTON_LONGPRESS, 610},
                                     {"h", B12, BUTTON_LONGPRESS, 710},
                                     {"h", B12, BUTTON_LONGPRESS, 810},
                                     {"h", B12, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, 905}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, RepeatsKeepTheirScheduleWhenAScanComesLate) {
    Handler h{"h"};
    h.add(B12, ALL);
    down(B12);
    run(1, 1);      // pressed at 101: the first long press is due after 601
    run(529, 1000); // no scan until 630
    run(150, 1);
    std::vector<uint32_t> at;
    for (const auto &e : events)
        if (e.flags == BUTTON_LONGPRESS) at.push_back(e.ms);
    EXPECT_EQ(at, (std::vector<uint32_t>{631, 702})); // the second one is not pushed back to 731
}

TEST_F(Buttons, ShortPressGivesAPlainRelease) {
    Handler h{"h"};
    h.add(B12, ALL);
    down(B12);
    run(495);
    up(B12);
    run(10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].flags, BUTTON_RELEASE);
}

TEST_F(Buttons, InterruptedLongPressStopsRepeatingButTheReleaseStaysMarked) {
    Handler h{"h"};
    int longs = 0;
    h.accept = [&](uint32_t, uint8_t flags) {
        if ((flags & BUTTON_LONGPRESS) && ++longs == 2)
            BUTTON_InterruptLongPress(); // e.g. a trim reached its end stop
        return true;
    };
    h.add(B12, ALL);
    down(B12);
    run(1500);
    up(B12);
    run(10);
    EXPECT_EQ(longs, 2);
    EXPECT_EQ(events.back().flags, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS);
    // A new press repeats again.
    events.clear();
    down(B12);
    run(600);
    EXPECT_EQ(events.back().flags, BUTTON_LONGPRESS);
}

TEST_F(Buttons, InterruptBeforeTheFirstLongPressGivesAPlainRelease) {
    Handler h{"h"};
    h.add(B12, ALL);
    down(B12);
    run(200);
    BUTTON_InterruptLongPress();
    run(800);
    up(B12);
    run(10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].flags, BUTTON_RELEASE);
}

TEST_F(Buttons, PressDuringALongPressIsNotDeliveredAndTheRepeatsKeepTheFirstButtons) {
    Handler h{"h"};
    h.add(B9 | B12, ALL);
    down(B12);
    run(650); // long presses at 610, 710 due: one delivered so far
    down(B9);
    run(300);
    for (const auto &e : events) {
        if (e.flags == BUTTON_PRESS) EXPECT_EQ(e.buttons, B12);
        if (e.flags == BUTTON_LONGPRESS) EXPECT_EQ(e.buttons, B12);
    }
    EXPECT_EQ(events.front(), (Event{"h", B12, BUTTON_PRESS, 105}));
    EXPECT_EQ(events.back().flags, BUTTON_LONGPRESS);
    EXPECT_EQ(events.back().ms, 1010u);
}

TEST_F(Buttons, AButtonLetGoWhileAnotherGoesDownStopsRepeating) {
    Handler h{"h"};
    h.add(B9 | B12, ALL);
    down(B12);
    run(650);
    up(B12); // in the same scan: the long-held button goes up, another goes down
    down(B9);
    run(600);
    bool released = false;
    for (const auto &e : events) {
        if (e.flags & BUTTON_RELEASE)
            released = true;
        else if (released)
            ADD_FAILURE() << "event after the release: flags " << int(e.flags) << " at " << e.ms;
    }
    EXPECT_TRUE(released);
}

TEST_F(Buttons, HandlersAreOfferedOnlyTheButtonsAndKindsTheyAskFor) {
    Handler press_only{"press_only", [](uint32_t, uint8_t) { return false; }};
    Handler other_button{"other_button"};
    Handler all{"all"};
    press_only.add(B12, BUTTON_PRESS);
    other_button.add(B9, ALL);
    all.add(B12, ALL);
    down(B12);
    run(600);
    up(B12);
    run(10);
    const std::vector<std::string> want = {"press_only", "all", "all", "all"};
    EXPECT_EQ(order(), want);
    EXPECT_EQ(events[2].flags, BUTTON_LONGPRESS);
    EXPECT_EQ(events[3].flags, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS);
}

TEST_F(Buttons, RegisteringAgainMovesTheHandler) {
    auto no = [](uint32_t, uint8_t) { return false; };
    Handler a{"a", no}, b{"b", no}, c{"c", no};
    a.add(B13, ALL);
    b.add(B13, ALL);
    c.add(B13, ALL);
    a.add(B13, ALL); // already in the chain, no priority: to the tail
    down(B13);
    run(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a"}));
    events.clear();
    c.add(B13, ALL | PRIO); // to the head
    BUTTON_UnregisterCallback(&b.action);
    BUTTON_UnregisterCallback(&b.action); // not in the chain any more: nothing happens
    up(B13);
    run(5);
    down(B13);
    run(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a"}));
}

TEST_F(Buttons, ReleaseGoesToTheHandlerOfTheLastAcceptedPress) {
    Handler modal{"modal", [](uint32_t buttons, uint8_t) { return buttons == B9; }};
    Handler nav{"nav"};
    nav.add(B12, ALL);
    down(B12);
    run(5); // nav takes the press of 12
    modal.add(B9 | B12, ALL | PRIO);
    up(B12);
    run(5); // the release goes past the new priority handler to nav
    down(B9);
    run(5); // modal takes 9
    up(B9);
    run(5);
    const std::vector<std::string> want = {"nav", "nav", "modal", "modal"};
    EXPECT_EQ(order(), want);
    EXPECT_EQ(events[1].flags, BUTTON_RELEASE);
    // A press nobody accepts leaves the previous handler recorded: its release is offered to modal.
    events.clear();
    modal.accept = [](uint32_t, uint8_t) { return false; };
    BUTTON_UnregisterCallback(&nav.action);
    down(B12);
    run(5);
    up(B12);
    run(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"modal", "modal"}));
    EXPECT_EQ(events[1].flags, BUTTON_RELEASE);
}

TEST_F(Buttons, HandlersMayChangeTheChainWhileAnEventIsDelivered) {
    Handler last{"last"}, newcomer{"newcomer"}, mover{"mover"}, leaver{"leaver"};
    leaver.accept = [&](uint32_t, uint8_t) {
        BUTTON_UnregisterCallback(&leaver.action); // takes itself out
        newcomer.add(B13, ALL | PRIO);             // and puts another one at the head
        return false;
    };
    mover.accept = [&](uint32_t, uint8_t) {
        mover.add(B13, ALL); // moves itself behind `last`
        return false;
    };
    leaver.add(B13, ALL);
    mover.add(B13, ALL);
    last.add(B13, ALL);
    down(B13);
    run(5);
    // Each handler is offered the press once; the one registered meanwhile waits for the next event.
    EXPECT_EQ(order(), (std::vector<std::string>{"leaver", "mover", "last"}));
    events.clear();
    up(B13);
    run(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"last"}));
    events.clear();
    down(B13);
    run(5);
    EXPECT_EQ(order(), (std::vector<std::string>{"newcomer"}));
}

} // namespace
