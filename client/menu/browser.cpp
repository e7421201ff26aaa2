// The browser's frames: the scan stepped until the frame is due (so that the
// answers' round trips are taken as they arrive), the keys from the typed
// text queue in their order, the mouse, then the picture.
#include "client/menu/browser.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include "client/hud/screenshot.h"
#include "client/menu/browserview.h"
#include "client/menu/options.h"
#include "client/play/keys.h"
#include "net/gameport.h"
#include "net/joinaddress.h"
#include "net/master.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr int FRAME_MS = 16;
constexpr float DOUBLE_CLICK_SECONDS = 0.5f;

// Key numbers of the text events the browser reads beyond those of keys.h.
enum BrowserKey {
    KEY_BACKSPACE = 14, KEY_ENTER = 28, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62, KEY_F5 = 63, KEY_F6 = 64, KEY_F9 = 67,
    KEY_PAD_ENTER = 156, KEY_HOME = 199, KEY_PAGE_UP = 201, KEY_END = 207, KEY_PAGE_DOWN = 209,
};

BrowserState browser;
uint32_t lastframems;
float lastclick = -1;
int lastclickposition = -1;
// The server of a join, set the frame before it starts so that the player
// sees which one it is while the connect waits.
uint32_t joinaddress;
uint16_t joinport;

int keynumber(uint32_t event)
{
    return int((event >> 8) & 0x7F) | int((event >> 15) & 1) << 7;
}

// The list shows the chosen row.
void keepchoseninview(const BrowserLayout& l)
{
    const ServerList& list = browser.scan.list;
    if (list.chosen >= 0) {
        if (list.chosen < browser.top)
            browser.top = list.chosen;
        if (list.chosen >= browser.top + l.rows)
            browser.top = list.chosen - l.rows + 1;
    }
    browser.top = std::clamp(browser.top, 0, std::max(0, list.count - l.rows));
}

// watch: as a spectator.
void startjoin(uint32_t address, uint16_t port, const char* name, int watch)
{
    char dotted[INET_ADDRSTRLEN];
    in_addr in{address};
    inet_ntop(AF_INET, &in, dotted, sizeof dotted);
    snprintf(browser.joining, sizeof browser.joining, "%s", name);
    snprintf(browser.message, sizeof browser.message, "%s %.40s at %s:%d ...", watch ? "Watching" : "Joining", name,
             dotted, port);
    browser.watching = watch;
    browser.offeraddress = 0;
    joinaddress = address;
    joinport = port;
}

void watchchosen()
{
    const ServerRow* r = serverlistchosen(&browser.scan.list);
    if (!r)
        return;
    // Counts that may be a second old refuse only what cannot work.
    switch (serverrowplaces(*r)) {
    case PLACES_NONE:
        snprintf(browser.message, sizeof browser.message, "%.40s takes no spectators", r->name);
        break;
    case PLACES_TAKEN:
        snprintf(browser.message, sizeof browser.message, "%.40s has no spectator place free (%d/%d watching)",
                 r->name, r->spectators, r->places);
        break;
    default: startjoin(r->address, r->port, r->name, 1); break;
    }
}

// A full server that has a spectator place free is offered to watch, and a
// second Enter on it watches; any other server is joined (a full one
// without places refuses the join itself, its counts may be old).
void joinchosen()
{
    const ServerRow* r = serverlistchosen(&browser.scan.list);
    if (!r)
        return;
    if (!serverrowfull(*r) || serverrowplaces(*r) != PLACES_FREE) {
        startjoin(r->address, r->port, r->name, 0);
    } else if (browser.offeraddress == r->address && browser.offerport == r->port) {
        startjoin(r->address, r->port, r->name, 1);
    } else {
        browser.offeraddress = r->address;
        browser.offerport = r->port;
        snprintf(browser.message, sizeof browser.message,
                 "%.40s is full (%d/%d): Enter again or F6 to watch it (%d/%d watching)", r->name, r->players,
                 r->limit, r->spectators, r->places);
    }
}

void jointyped(int watch)
{
    JoinAddress server;
    JoinAddressStatus status = joinaddressresolve(browser.address, readgameport().port, &server);
    if (status != JOIN_ADDRESS_OK) {
        snprintf(browser.message, sizeof browser.message, "Cannot %s %.60s: %s", watch ? "watch" : "join",
                 browser.address, joinaddressproblem(status));
        return;
    }
    startjoin(server.address, server.port, browser.address, watch);
}

// F6 and the Watch button: the typed address while the field has the keys
// and holds one, else the chosen server.
void watchfocused()
{
    if (browser.focus == FOCUS_ADDRESS && browser.address[0])
        jointyped(1);
    else
        watchchosen();
}

void sortby(int column)
{
    ServerList* list = &browser.scan.list;
    // The same column again turns the order round; a new one starts with
    // what players look for first: most players, lowest ping, names A to Z.
    int descending = column == list->column ? !list->descending : column == COLUMN_PLAYERS;
    serverlistsort(list, column, descending);
}

void refresh()
{
    serverscanrefresh(&browser.scan);
}

int addresskey(int ch)
{
    size_t n = strlen(browser.address);
    if (ch == 27 || ch == 9) {
        browser.focus = FOCUS_LIST;
    } else if (ch == 13) {
        jointyped(0);
    } else if (ch == 8) {
        if (n > 0)
            browser.address[n - 1] = 0;
    } else if (ch > 32 && ch < 127 && n < ADDRESS_MAX_CHARS) {
        browser.address[n] = char(ch);
        browser.address[n + 1] = 0;
    }
    return BROWSER_STAYS;
}

int listkey(int key, int ch, const BrowserLayout& l)
{
    ServerList* list = &browser.scan.list;
    switch (key) {
    case KEY_UP: serverlistmove(list, -1); break;
    case KEY_DOWN: serverlistmove(list, 1); break;
    case KEY_PAGE_UP: serverlistmove(list, -l.rows); break;
    case KEY_PAGE_DOWN: serverlistmove(list, l.rows); break;
    case KEY_HOME: serverlistmove(list, -list->count); break;
    case KEY_END: serverlistmove(list, list->count); break;
    case KEY_F1: sortby(COLUMN_NAME); break;
    case KEY_F2: sortby(COLUMN_PLAYERS); break;
    case KEY_F3: sortby(COLUMN_MAP); break;
    case KEY_F4: sortby(COLUMN_PING); break;
    case KEY_F5: refresh(); break;
    case KEY_ENTER:
    case KEY_PAD_ENTER: joinchosen(); break;
    case KEY_ESCAPE: return BROWSER_QUITS;
    case KEY_TAB: browser.focus = FOCUS_ADDRESS; break;
    default:
        // Typing goes to the address field.
        if (ch > 32 && ch < 127) {
            browser.focus = FOCUS_ADDRESS;
            return addresskey(ch);
        }
    }
    keepchoseninview(l);
    return BROWSER_STAYS;
}

int takekeys(const BrowserLayout& l)
{
    pollkeyboard(); // the held-key tables stay true for the game that may follow
    while (uint32_t event = nexttextevent()) {
        int key = keynumber(event), ch = int(event & 0xFF);
        if (key == KEY_F9) {
            // The options screen takes the keys from the next frame on.
            openoptions();
            return BROWSER_STAYS;
        }
        int choice = BROWSER_STAYS;
        if (key == KEY_F6)
            watchfocused();
        else
            choice = browser.focus == FOCUS_ADDRESS ? addresskey(ch) : listkey(key, ch, l);
        if (choice != BROWSER_STAYS || browser.joining[0])
            return choice;
    }
    return BROWSER_STAYS;
}

int click(const BrowserLayout& l, int x, int y)
{
    int p = rowat(l, browser, x, y);
    if (p >= 0) {
        browser.focus = FOCUS_LIST;
        bool again = p == lastclickposition && clockseconds() - lastclick < DOUBLE_CLICK_SECONDS;
        browser.scan.list.chosen = p;
        lastclick = clockseconds();
        lastclickposition = p;
        if (again)
            joinchosen();
        return BROWSER_STAYS;
    }
    lastclickposition = -1;
    int c = headingat(l, x, y);
    if (c >= 0)
        sortby(c);
    if (infield(l, x, y))
        browser.focus = FOCUS_ADDRESS;
    switch (buttonat(l, x, y)) {
    case BUTTON_JOIN:
        if (browser.focus == FOCUS_ADDRESS && browser.address[0])
            jointyped(0);
        else
            joinchosen();
        break;
    case BUTTON_WATCH: watchfocused(); break;
    case BUTTON_REFRESH: refresh(); break;
    case BUTTON_OPTIONS: openoptions(); break;
    case BUTTON_QUIT: return BROWSER_QUITS;
    default: break;
    }
    return BROWSER_STAYS;
}

int takemouse(const BrowserLayout& l)
{
    pollmouse();
    if (mousewheel) {
        browser.top -= mousewheel / 120 * 3;
        browser.top = std::clamp(browser.top, 0, std::max(0, browser.scan.list.count - l.rows));
    }
    if (!mousepressed(MOUSE_LEFT))
        return BROWSER_STAYS;
    MouseLatch[MOUSE_LEFT] &= 1;
    return click(l, mousex, mousey);
}

void draw(const BrowserLayout& l)
{
    uint8_t* pixels;
    int pitch;
    if (lockframe(&pixels, &pitch) != 1)
        return;
    voxsetframebuffer(pitch, pixels);
    drawbrowser(l, browser);
    if (optionsshown())
        drawoptions();
    screenshotframe(pixels, pitch);
    unlockframe();
    presentframe();
}

// The scan takes answers until the next frame is due. When the master
// cannot be asked, the address field takes the keys.
void waitforframe()
{
    int left = FRAME_MS - int(millisecondcounter() - lastframems);
    int stage = browser.scan.stage;
    serverscanstep(&browser.scan, left > 0 ? left : 0);
    lastframems = millisecondcounter();
    if (stage != SCAN_NO_MASTER && browser.scan.stage == SCAN_NO_MASTER && browser.scan.list.count == 0)
        browser.focus = FOCUS_ADDRESS;
}

} // namespace

void browseropen(const char* endtext)
{
    snprintf(browser.message, sizeof browser.message, "%s", endtext ? endtext : "");
    for (char& c : browser.message)
        if (c == '\n')
            c = ' ';
    browser.joining[0] = 0;
    browser.offeraddress = 0;
    browser.focus = FOCUS_LIST;
    setpointermode(1);
    clearinputstate();
    while (nexttextevent()) {
    }
    if (!browser.opened) {
        char host[256];
        masterhostname(host, sizeof host);
        if (serverscanopen(&browser.scan, host, masterhttpport()) != 0)
            snprintf(browser.scan.problem, sizeof browser.scan.problem, "No socket for the server query");
        browser.opened = 1;
        if (browser.scan.link.socket < 0)
            browser.scan.stage = SCAN_NO_MASTER;
    } else {
        refresh();
    }
    if (browser.scan.stage == SCAN_NO_MASTER)
        browser.focus = FOCUS_ADDRESS;
    lastframems = millisecondcounter();
}

int browserframe(uint32_t* address, uint16_t* port, int* spectate)
{
    if (browser.joining[0]) {
        // The frame with "Joining" is on the screen: the connect may wait.
        browser.joining[0] = 0;
        *address = joinaddress;
        *port = joinport;
        *spectate = browser.watching;
        setpointermode(0);
        clearinputstate();
        while (nexttextevent()) {
        }
        return BROWSER_JOINS;
    }
    waitforframe();
    BrowserLayout l = browserlayout();
    int choice = BROWSER_STAYS;
    if (optionsshown()) {
        // The options screen over the list takes the keys and buttons.
        pollkeyboard();
        pollmouse();
        optionskeys();
    } else {
        choice = takekeys(l);
        if (choice == BROWSER_STAYS && !browser.joining[0])
            choice = takemouse(l);
    }
    keepchoseninview(l);
    draw(l);
    return choice;
}

void browserclose()
{
    if (browser.opened)
        serverscanclose(&browser.scan);
    browser.opened = 0;
}
