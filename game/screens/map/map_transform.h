// The 4 x 4 float matrices the map screen zooms with, made from an element's 2D transform
// (12 fraction bits) and back, with the product, the point product and an inverse by
// Gauss-Jordan elimination with partial pivoting.
#pragma once

#include "engine/core/geom/geom.h"

namespace wymr {

struct Mat4 {
    float m[4][4];  // m[row][column]; points are columns

    static Mat4 identity();
    static Mat4 fromMat2D(const zu::CZuMat2D& t);
    static Mat4 translation(float x, float y);
    static Mat4 scaling(float s);
    // Coefficients times 4096 and the translation, each truncated.
    zu::CZuMat2D toMat2D() const;
    Mat4 operator*(const Mat4& o) const;
    // The product with the column (x, y, z, w).
    void apply(float x, float y, float z, float w, float out[4]) const;
    // False for a singular matrix (out is then the identity).
    bool inverse(Mat4& out) const;
};

}  // namespace wymr
