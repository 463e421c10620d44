#include <gtest/gtest.h>
TEST(GuiLog, Placeholder) {}
