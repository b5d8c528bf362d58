#include "extractor/tarnel.h"

#include <gtest/gtest.h>

TEST(Tarnel, Placeholder) {}
