#pragma once

#include "PerlinNoiseColorTexture.h"

#include <gtest/gtest.h>

// Tests whose expected values depend on the noise tables: every test starts from the same fixed seed instead
// of the clock, so the patterns are the same from run to run.
class FixedNoiseTables : public ::testing::Test
{
protected:
    static constexpr unsigned seed = 20240517u;

    void SetUp() override { PerlinNoiseColorTexture::seedNoiseTables(seed); }
};
