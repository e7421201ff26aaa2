#pragma once
// Inside the browser: its state, where its parts lie on the screen (for
// drawing and for the mouse alike) and its picture.
#include "client/menu/serverscan.h"

enum BrowserFocus { FOCUS_LIST, FOCUS_ADDRESS };
enum BrowserButton { BUTTON_JOIN, BUTTON_WATCH, BUTTON_REFRESH, BUTTON_OPTIONS, BUTTON_QUIT, BUTTON_COUNT };

constexpr int ADDRESS_MAX_CHARS = 63;

struct BrowserState {
    ServerScan scan;
    int opened;                       // the scan runs
    int focus;                        // BrowserFocus
    char address[ADDRESS_MAX_CHARS + 1]; // the address field
    char message[256];                // the last session's end, or what is wrong with a typed address
    int top;                          // the first shown position of the list
    char joining[96];                 // the server being joined, shown for a frame first
    int watching;                     // that join is a spectator's
    uint32_t offeraddress;            // the full server Enter last offered to watch
    uint16_t offerport;
};

struct BrowserLayout {
    int scale, margin, rowheight;
    int titley, headery, rowsy, rows; // rows: how many fit
    int columnx[COLUMN_COUNT + 1];    // the columns' left edges and the table's right edge
    int messagey, statusy, fieldy, buttonsy, helpy;
    int buttonx[BUTTON_COUNT + 1];     // the buttons' left edges and the last one's right edge
    int buttonheight;
};

BrowserLayout browserlayout();
// The list position at (x, y) in the rows (-1: none), the column of a
// heading (-1: none), the button (-1: none); 1 for a point in the field.
int rowat(const BrowserLayout& l, const BrowserState& b, int x, int y);
int headingat(const BrowserLayout& l, int x, int y);
int buttonat(const BrowserLayout& l, int x, int y);
int infield(const BrowserLayout& l, int x, int y);
// Draws the whole browser into the bound frame.
void drawbrowser(const BrowserLayout& l, const BrowserState& b);
