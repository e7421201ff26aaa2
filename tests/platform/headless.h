#pragma once
// A window on SDL's dummy video driver with input started: no X server needed.
#include <gtest/gtest.h>

class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pumps the window and takes keyboard and mouse into the tables.
    static void pumpandpoll();
};
