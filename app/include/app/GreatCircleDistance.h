// The haversine distance between two points given in degrees, in metres on a
// sphere of the equatorial radius 6378.137 km, rounded to hundredths.
#pragma once

double GreatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2);
