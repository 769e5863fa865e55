/*
 * Blends two sRGB colours at fraction f in one of four ways: straight RGB, CIELAB, the polar Msh
 * form of Lab used for diverging maps, or HSV. The Lab and Msh paths go from sRGB through linear
 * RGB and XYZ to Lab with labOf, and for Msh on to magnitude and angles with mshOf. They
 * interpolate each component linearly and come back through labOf(Msh) and rgbOf. Alpha is blended
 * separately from the colour channels, and blendSpaceNamed maps a preset's name onto the space
 * blendIn switches on.
 */
#include "gradient/color_spaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "gradient/sampled_blend.h"
#include "textfile/base/chars.h"

namespace tintgrove {

namespace {

struct Lab {
  double l, a, b;
};

// D65 white.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

// Cube root above the 0.008856 threshold and a straight line below it, so very dark values keep a
// finite slope; labFInverse undoes it by testing the cube against the same threshold.
double labF(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; }
double labFInverse(double f) {
  const double cube = f * f * f;
  return cube > 0.008856 ? cube : (f - 16.0 / 116) / 7.787;
}

// Each channel is linearised, turned into XYZ with the sRGB matrix, divided by the white point and
// passed through labF; white (1,1,1) lands close to the white point, giving L near 100 and a, b
// near 0.
Lab labOf(const Rgba& c) {
  const double r = linearFromSrgb(c.r), g = linearFromSrgb(c.g), b = linearFromSrgb(c.b);
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The reverse path; Lab values outside the sRGB gamut give linear components outside 0..1, which
// are handed to srgbFromLinear as they are.
Rgba rgbOf(const Lab& lab, double alpha) {
  const double fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  const double x = kXn * labFInverse(fx), y = kYn * labFInverse(fy), z = kZn * labFInverse(fz);
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return {srgbFromLinear(r), srgbFromLinear(g), srgbFromLinear(b), alpha};
}

struct Msh {
  double m, s, h;
};

// m is the length of the Lab vector, s its angle from the L axis and h its angle in the a-b plane;
// below 0.001 the angles are undefined and set to 0, so Lab (50,0,0) gives m 50, s 0, h 0.
Msh mshOf(const Lab& lab) {
  const double m = std::sqrt(lab.l * lab.l + lab.a * lab.a + lab.b * lab.b);
  const double s = m > 0.001 ? std::acos(std::clamp(lab.l / m, -1.0, 1.0)) : 0;
  const double h = s > 0.001 ? std::atan2(lab.b, lab.a) : 0;
  return {m, s, h};
}

Lab labOf(const Msh& msh) {
  return {msh.m * std::cos(msh.s), msh.m * std::sin(msh.s) * std::cos(msh.h),
          msh.m * std::sin(msh.s) * std::sin(msh.h)};
}

// The hue an unsaturated end takes, turned from the saturated one's so that
// the blend does not pass through a hue of its own.
double adjustedHue(const Msh& saturated, double unsaturatedM) {
  // No turn is needed unless the saturated end's magnitude is more than 0.1 below the unsaturated
  // one's; otherwise the spin grows with the gap between the two magnitudes, and its sign depends
  // on whether the hue lies above -pi/3.
  if (saturated.m >= unsaturatedM - 0.1) return saturated.h;
  const double spin = saturated.s *
                      std::sqrt(unsaturatedM * unsaturatedM - saturated.m * saturated.m) /
                      (saturated.m * std::sin(saturated.s));
  return saturated.h > -std::numbers::pi / 3 ? saturated.h + spin : saturated.h - spin;
}

Rgba divergingBlend(const Rgba& ca, const Rgba& cb, double f) {
  Msh a = mshOf(labOf(ca)), b = mshOf(labOf(cb));
  // The hue gap is taken the short way round: hues of 0.9pi and -0.9pi differ by 1.8pi, counted as
  // 0.2pi.
  double hueGap = std::fabs(a.h - b.h);
  if (hueGap > std::numbers::pi) hueGap = 2 * std::numbers::pi - hueGap;
  // Two saturated ends of different hues meet at white in the middle.
  if (a.s > 0.05 && b.s > 0.05 && hueGap > std::numbers::pi / 3) {
    // The white midpoint has magnitude at least 88 and no saturation, and f is rescaled so each
    // half runs 0..1; f 0.75 therefore blends from the middle to b at 0.5.
    const Msh middle{std::max({a.m, b.m, 88.0}), 0, 0};
    if (f < 0.5) {
      b = middle;
      f *= 2;
    } else {
      a = middle;
      f = 2 * f - 1;
    }
  }
  if (a.s < 0.05 && b.s > 0.05) {
    a.h = adjustedHue(b, a.m);
  } else if (b.s < 0.05 && a.s > 0.05) {
    b.h = adjustedHue(a, b.m);
  }
  // Every component, hue included, is interpolated linearly in f, without wrapping the hue.
  const Msh mixed{a.m + (b.m - a.m) * f, a.s + (b.s - a.s) * f, a.h + (b.h - a.h) * f};
  return rgbOf(labOf(mixed), ca.a + (cb.a - ca.a) * f);
}

}  // namespace

BlendSpace blendSpaceNamed(std::string_view name) {
  const std::string lower = asciiLower(name);
  // Matching ignores ASCII case, and an unknown name falls back to RGB rather than failing.
  if (lower == "lab" || lower == "cielab" || lower == "lab/ciede2000") return BlendSpace::lab;
  if (lower == "diverging") return BlendSpace::diverging;
  if (lower == "hsv") return BlendSpace::hsv;
  return BlendSpace::rgb;
}

Rgba blendIn(BlendSpace space, const Rgba& a, const Rgba& b, double f) {
  const double alpha = a.a + (b.a - a.a) * f;
  switch (space) {
    case BlendSpace::lab: {
      const Lab la = labOf(a), lb = labOf(b);
      return rgbOf({la.l + (lb.l - la.l) * f, la.a + (lb.a - la.a) * f, la.b + (lb.b - la.b) * f},
                   alpha);
    }
    case BlendSpace::diverging:
      return divergingBlend(a, b, f);
    case BlendSpace::hsv: {
      double h0, s0, v0, h1, s1, v1;
      hsvOf(a, h0, s0, v0);
      hsvOf(b, h1, s1, v1);
      // The short way round.
      if (h1 - h0 > 0.5) h0 += 1;
      if (h0 - h1 > 0.5) h1 += 1;
      return rgbFromHsv(h0 + (h1 - h0) * f, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f, alpha);
    }
    default:
      // RGB and any other value: each sRGB channel is interpolated linearly.
      return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, alpha};
  }
}

}  // namespace tintgrove
