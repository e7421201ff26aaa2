/*
 * Brings up the window and then input around each test, choosing SDL's dummy driver before video
 * starts and shutting down in reverse.
 */
#include "headless.h"

#include "platform/input.h"
#include "platform/window.h"

#include <cstdlib>

void HeadlessWindow::SetUp()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    windowed = 1;
    ASSERT_EQ(initvideo(64, 48), 1);
    ASSERT_EQ(initinput(), 1);
    pumpandpoll();
    while (nexttextevent() != 0) {
    }
}

void HeadlessWindow::TearDown()
{
    shutdowninput();
    shutdownvideo();
}

void HeadlessWindow::pumpandpoll()
{
    pumpmessages();
    pollkeyboard();
    pollmouse();
}
