// The browser's picture, drawn with the game's 2D drawing and font: a title,
// the table of servers under its headings, the line of the last session's
// end, the list's state, the address field, the buttons and the keys.
#include "client/menu/browserview.h"

#include <algorithm>
#include <cstdio>

#include "client/session/clientstate.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr uint32_t BACKGROUND = 0x101820, HEADING_BAR = 0x283848, CHOSEN_BAR = 0x3050A0, FIELD_BAR = 0x202C38,
                   FIELD_FOCUS = 0x405870, BUTTON_BAR = 0x385070;
constexpr uint32_t TITLE = 0xFFFFFF, HEADING = 0xFFFF80, ROW = 0xFFFFFF, ROW_FULL = 0xE0A0A0, ROW_SILENT = 0x808080,
                   STATUS = 0xA0E0FF, PROBLEM = 0xFF7060, MESSAGE = 0xFFC040, HELP = 0xA0A0A0;

// Characters of each column: the widest text and a gap.
constexpr int COLUMN_CHARS[COLUMN_COUNT] = {SERVER_NAME_MAX_CHARS + 2, 11, 8, MAP_NAME_MAX_CHARS + 2, 6};
// Read by column number, like COLUMN_CHARS and the texts in drawrow, so all three must keep the
// same order.
constexpr const char* HEADINGS[COLUMN_COUNT] = {"Name", "Players", "Watch", "Map", "Ping"};
// In the order of BrowserButton, because buttonat returns the index into this table. A label's
// width also sets its button's width and the place of the buttons after it.
constexpr const char* BUTTONS[BUTTON_COUNT] = {"Join", "Watch", "Refresh", "Options", "Quit"};
constexpr const char* HELP_TEXT =
    "Up/Down choose  Enter join  F6 watch  F1-F4 sort  F5 refresh  F9 options  Tab/type: address  Esc quit";
// Summed at compile time, so a changed column width reaches browserscale by itself. With names and
// maps of 31 characters it is 33 + 11 + 8 + 33 + 6 = 91.
constexpr int TABLE_CHARS = [] {
    int n = 0;
    for (int chars : COLUMN_CHARS)
        n += chars;
    return n;
}();

// The player's "hudscale" when set; else as large as lets the table fill
// the screen's width, and the list show some rows.
int browserscale()
{
    if (client.hudscale > 0)
        return hudscale(yres, client.hudscale);
    // The smaller of two whole factors: how often the table with four spare characters fits
    // across, and one step for every 300 lines, so 1080 lines allow at most 3.
    int fit = std::min(xres / ((TABLE_CHARS + 4) * GLYPH_WIDTH), yres / 300);
    // A window narrower than the table gives 0 here, which would make rowheight 0 and
    // browserlayout divide by it; hence at least 1.
    return std::clamp(fit, 1, MAX_HUD_SCALE);
}

void rowtexts(const ServerRow& r, char players[16], char watching[16], char ping[16])
{
    snprintf(players, 16, "%d/%d", r.players, r.limit);
    // Unknown spectators show nothing, a server without places a dash.
    int places = serverrowplaces(r);
    if (places == PLACES_UNKNOWN || places == PLACES_NONE)
        snprintf(watching, 16, "%s", places == PLACES_NONE ? "-" : "");
    else
        snprintf(watching, 16, "%d/%d", r.spectators, r.places);
    // A row that is neither answered nor silent is still waited for and shows dots.
    if (r.state == ROW_ANSWERED)
        snprintf(ping, 16, "%d", r.pingms);
    else
        snprintf(ping, 16, "%s", r.state == ROW_SILENT ? "-" : "...");
}

void drawrow(const BrowserLayout& l, const ServerRow& r, int y, bool chosen)
{
    int s = l.scale;
    // The bar reaches two scaled pixels past the table on both sides, the same strip in which
    // rowat accepts a click.
    if (chosen)
        drawrectangle(l.columnx[0] - s * 2, y, l.columnx[COLUMN_COUNT] - l.columnx[0] + s * 4, l.rowheight, CHOSEN_BAR);
    char players[16], watching[16], ping[16];
    rowtexts(r, players, watching, ping);
    // Silence is tested before fullness, so a silent server is grey even when its numbers say it
    // is full.
    uint32_t colour = r.state == ROW_SILENT ? ROW_SILENT : serverrowfull(r) ? ROW_FULL : ROW;
    const char* texts[COLUMN_COUNT] = {r.name, players, watching, r.map, ping};
    int ty = y + (l.rowheight - GLYPH_HEIGHT * s) / 2;
    for (int c = 0; c < COLUMN_COUNT; c++)
        drawtextscaled(l.columnx[c], ty, s, colour, texts[c]);
}

void drawheadings(const BrowserLayout& l, const ServerList& list)
{
    int s = l.scale;
    drawrectangle(l.columnx[0] - s * 2, l.headery, l.columnx[COLUMN_COUNT] - l.columnx[0] + s * 4, l.rowheight,
                  HEADING_BAR);
    int ty = l.headery + (l.rowheight - GLYPH_HEIGHT * s) / 2;
    for (int c = 0; c < COLUMN_COUNT; c++) {
        // The longest text, "Players" with its arrow, has 9 characters: it fits this buffer and
        // its column of 11.
        char text[24];
        // The column the list follows shows its direction.
        snprintf(text, sizeof text, "%s%s", HEADINGS[c], c != list.column ? "" : list.descending ? " v" : " ^");
        drawtextscaled(l.columnx[c], ty, s, HEADING, text);
    }
}

// One state line is chosen, the first case that holds: no master, an empty list still being
// fetched, an empty list, the counts. A refresh over a kept list therefore goes on showing the
// counts.
void drawstatus(const BrowserLayout& l, const BrowserState& b)
{
    const ServerScan& scan = b.scan;
    char text[300];
    uint32_t colour = STATUS;
    if (scan.stage == SCAN_NO_MASTER) {
        snprintf(text, sizeof text, "%.200s. Type an address to join a game.", scan.problem);
        colour = PROBLEM;
    } else if (scan.stage == SCAN_FETCHING && scan.list.count == 0) {
        snprintf(text, sizeof text, "Asking the master server %.100s:%d for its list...", scan.fetch.host.c_str(),
                 scan.fetch.port);
    } else if (scan.list.count == 0) {
        snprintf(text, sizeof text, "The master server lists no games. Type an address to join one.");
    } else {
        // n is where the note on skipped entries is appended. Two numbers and these few words stay
        // far below 300 characters, so the size left over cannot wrap around.
        int n = snprintf(text, sizeof text, "%d servers, %d answered", scan.list.count, scan.answered);
        if (scan.skipped)
            snprintf(text + n, sizeof text - size_t(n), " (%d entries of the list could not be read)", scan.skipped);
    }
    drawtextoutlined(l.margin, l.statusy, l.scale, colour, text);
    // The message has its own line above the state. While a join is under way it is news and takes
    // the state's colour, otherwise the warning colour.
    if (b.message[0])
        drawtextoutlined(l.margin, l.messagey, l.scale, b.joining[0] ? STATUS : MESSAGE, b.message);
}

void drawfield(const BrowserLayout& l, const BrowserState& b)
{
    int s = l.scale;
    const char* label = "Address: ";
    int x = l.margin + textwidth(label, s);
    drawtextoutlined(l.margin, l.fieldy + s * 2, s, TITLE, label);
    int width = (ADDRESS_MAX_CHARS + 2) * GLYPH_WIDTH * s;
    drawrectangle(x, l.fieldy, width, l.buttonheight, b.focus == FOCUS_ADDRESS ? FIELD_FOCUS : FIELD_BAR);
    // Room for a full address of 63 characters, the cursor and the ending zero.
    char text[ADDRESS_MAX_CHARS + 2];
    snprintf(text, sizeof text, "%s%s", b.address, b.focus == FOCUS_ADDRESS ? "_" : "");
    drawtextscaled(x + s * 2, l.fieldy + s * 2, s, ROW, text);
}

void drawbuttons(const BrowserLayout& l)
{
    int s = l.scale;
    for (int i = 0; i < BUTTON_COUNT; i++) {
        // The text is inset by 4 scaled pixels on each side, which makes the 8 added to its width.
        // browserlayout and buttonat repeat this sum, so the three must change together.
        int x = l.buttonx[i], w = textwidth(BUTTONS[i], s) + s * 8;
        drawrectangle(x, l.buttonsy, w, l.buttonheight, BUTTON_BAR);
        drawtextscaled(x + s * 4, l.buttonsy + s * 2, s, TITLE, BUTTONS[i]);
    }
}

} // namespace

// Works from both ends of the screen: title, headings and rows are placed downwards from the top,
// then help, buttons, field, state and message upwards from the bottom. The rows get what is left
// between, so each bottom part needs the one below it computed first.
BrowserLayout browserlayout()
{
    BrowserLayout l;
    int s = l.scale = browserscale();
    l.margin = s * 6;
    l.rowheight = s * 11;
    l.buttonheight = s * 12;
    l.titley = l.margin;
    // At scale 2 the margin is 12 and a row 22 high, so the headings start at 12 + 48 = 60 and the
    // rows at 60 + 22 + 4 = 86.
    l.headery = l.titley + s * 24;
    l.rowsy = l.headery + l.rowheight + s * 2;
    l.helpy = yres - l.margin - GLYPH_HEIGHT * s;
    l.buttonsy = l.helpy - s * 6 - l.buttonheight;
    l.fieldy = l.buttonsy - s * 4 - l.buttonheight;
    l.statusy = l.fieldy - s * 6 - GLYPH_HEIGHT * s;
    l.messagey = l.statusy - s * 4 - GLYPH_HEIGHT * s;
    // At least one row is counted, even where the window leaves no height for it.
    l.rows = std::max(1, (l.messagey - s * 4 - l.rowsy) / l.rowheight);
    l.columnx[0] = l.margin;
    for (int c = 0; c < COLUMN_COUNT; c++)
        l.columnx[c + 1] = l.columnx[c] + COLUMN_CHARS[c] * GLYPH_WIDTH * s;
    l.buttonx[0] = l.margin;
    // Each step is the button's width (text and 8) and a gap of 6, so the last entry lies one gap
    // past the last button.
    for (int i = 0; i < BUTTON_COUNT; i++)
        l.buttonx[i + 1] = l.buttonx[i] + textwidth(BUTTONS[i], s) + s * 8 + s * 6;
    return l;
}

int rowat(const BrowserLayout& l, const BrowserState& b, int x, int y)
{
    // A point above the rows must be refused before the division: it rounds towards zero, so y
    // just above rowsy would count as row 0.
    if (x < l.columnx[0] - l.scale * 2 || x >= l.columnx[COLUMN_COUNT] + l.scale * 2 || y < l.rowsy)
        return -1;
    int k = (y - l.rowsy) / l.rowheight;
    int p = b.top + k;
    // The result is a position in the sorted order, not an index into list.rows. With top 10, a
    // click in the third row gives 12, or -1 if the list ends before it.
    return k < l.rows && p < b.scan.list.count ? p : -1;
}

int headingat(const BrowserLayout& l, int x, int y)
{
    if (y < l.headery || y >= l.headery + l.rowheight)
        return -1;
    for (int c = 0; c < COLUMN_COUNT; c++)
        if (x >= l.columnx[c] && x < l.columnx[c + 1])
            return c;
    return -1;
}

int buttonat(const BrowserLayout& l, int x, int y)
{
    if (y < l.buttonsy || y >= l.buttonsy + l.buttonheight)
        return -1;
    // The gap after a button belongs to none, so the right edge is computed from the text and not
    // taken from the next buttonx.
    for (int i = 0; i < BUTTON_COUNT; i++)
        if (x >= l.buttonx[i] && x < l.buttonx[i] + textwidth(BUTTONS[i], l.scale) + l.scale * 8)
            return i;
    return -1;
}

int infield(const BrowserLayout& l, int x, int y)
{
    // The area begins at the label, so a click on "Address: " counts too: the 12 extra characters
    // cover the label's 9, the bar's 2 and one to spare.
    return y >= l.fieldy && y < l.fieldy + l.buttonheight && x >= l.margin &&
           x < l.margin + (ADDRESS_MAX_CHARS + 12) * GLYPH_WIDTH * l.scale;
}

void drawbrowser(const BrowserLayout& l, const BrowserState& b)
{
    // Covers the whole frame, so it has to come before every other part.
    drawrectangle(0, 0, xres, yres, BACKGROUND);
    drawtextoutlined(l.margin, l.titley, l.scale * 2, TITLE, "Brickfray: find a game");
    drawheadings(l, b.scan.list);
    const ServerList& list = b.scan.list;
    for (int k = 0; k < l.rows && b.top + k < list.count; k++) {
        int p = b.top + k;
        // list.order turns a sorted position into a row. list.chosen is such a position as well,
        // so it is compared with p and not with the row's index.
        drawrow(l, list.rows[list.order[p]], l.rowsy + k * l.rowheight, p == list.chosen);
    }
    drawstatus(l, b);
    drawfield(l, b);
    drawbuttons(l);
    drawtextscaled(l.margin, l.helpy, l.scale, HELP, HELP_TEXT);
}
