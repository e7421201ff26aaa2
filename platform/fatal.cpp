/*
 * Hands the text to the installed presenter, or prints it, then exits with status 0.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
FatalPresenter presenter = nullptr;
}

void setfatalpresenter(FatalPresenter p)
{
    presenter = p;
}

void fatalerror(const char* text)
{
    if (presenter)
        presenter(text);
    else
        fprintf(stderr, "Error!: %s\n", text);
    exit(0);
}
