/*
 * Computes the distance in metres between two points given in degrees, using the haversine formula
 * on a sphere; one degree of latitude gives about 111319.49.
 */
#include "app/GreatCircleDistance.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadiusKm = 6378.137;

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

double GreatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
  const double lat1 = Radians(latitude1);
  const double lat2 = Radians(latitude2);
  const double halfLat = std::sin((lat1 - lat2) / 2);
  const double halfLon = std::sin((Radians(longitude1) - Radians(longitude2)) / 2);
  const double a = halfLat * halfLat + std::cos(lat1) * std::cos(lat2) * halfLon * halfLon;
  const double d = 2 * std::asin(std::sqrt(a)) * kEarthRadiusKm * 1000;
  // Rounds to two decimals: 12.346 becomes 1234.6, then floor(1235.1) = 1235, so 12.35.
  const double scale = std::pow(10.0, 2);
  return std::floor(d * scale + 0.5) / scale;
}
