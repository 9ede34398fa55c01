// Conversions between degrees, radians, grads and cycles, which an application adds on request.
#include "elementary.h"
#include "operator_library.h"

namespace norvex {

namespace {

using namespace library;
using elementary::FromBits;

// Built from their bits rather than decimal literals: 200/pi is deliberately not the nearest.
const extended kPiOver180 = FromBits(0x8EFA351294E9C8AE, 0x3FF9);  // nearest to pi/180
const extended k180OverPi = FromBits(0xE52EE0D31E0FBDC3, 0x4004);  // nearest to 180/pi
const extended kPiOver200 = FromBits(0x80ADFC90B938CE36, 0x3FF9);  // nearest to pi/200
const extended k200OverPi = FromBits(0xFEA5DD5C5A4A6111, 0x4004);  // one unit below the nearest
const extended kTwoPi = FromBits(0xC90FDAA22168C235, 0x4001);      // nearest to 2 pi

extended DegreesToRadians(extended Degrees) { return Degrees * kPiOver180; }
extended GradsToRadians(extended Grads) { return Grads * kPiOver200; }
extended RadiansToDegrees(extended Radians) { return Radians * k180OverPi; }
extended RadiansToGrads(extended Radians) { return Radians * k200OverPi; }
extended RadiansToCycles(extended Radians) { return Radians / kTwoPi; }

// Applies the steps from left to right; each result is stored as an extended before the next.
template <auto... Steps>
extended Convert(extended, extended R) {
  ((R = Steps(R)), ...);
  return R;
}

template <auto... Steps>
constexpr TForms kConversion = Builtin<TCheck::AnyPresent, kRightMissing, Convert<Steps...>>;

constexpr TEntry kAngleConversions[] = {
    {"DegToRad", 4, kRightSide, kConversion<DegreesToRadians>},
    {"DegToCycle", 4, kRightSide, kConversion<DegreesToRadians, RadiansToCycles>},
    {"DegToGrad", 4, kRightSide, kConversion<DegreesToRadians, RadiansToGrads>},
    {"RadToDeg", 4, kRightSide, kConversion<RadiansToDegrees>},
    {"RadToCycle", 4, kRightSide, kConversion<RadiansToCycles>},
    {"RadToGrad", 4, kRightSide, kConversion<RadiansToGrads>},
    {"GradToCycle", 4, kRightSide, kConversion<GradsToRadians, RadiansToCycles>},
    {"GradToRad", 4, kRightSide, kConversion<GradsToRadians>},
    {"GradToDeg", 4, kRightSide, kConversion<GradsToRadians, RadiansToDegrees>},
};

}  // namespace

void TNorvex::AddAngleConversions() { Register(*this, kAngleConversions); }

}  // namespace norvex
