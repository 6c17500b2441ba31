#pragma once
#include "amp/IirSection.h"

namespace r318 {

// Bilinear transform without pre-warping, s = 2·fs·(1 − z⁻¹)/(1 + z⁻¹), of the analog transfer function
// (b0 + b1·s + …)/(a0 + a1·s + …). b and a hold order + 1 coefficients in ascending powers of s; bz and az
// receive order + 1 coefficients in ascending powers of z⁻¹, normalised so that az[0] = 1. Order 0 to 4.
void bilinear(double const* b, double const* a, int order, double fs, double* bz, double* az);

// The same, written straight into a filter section (state cleared).
IirSection bilinearSection(double const* b, double const* a, int order, double fs);

}  // namespace r318
