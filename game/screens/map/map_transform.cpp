/*
 * Converts between an element's fixed-point 2D transform and a 4 x 4 float matrix, and multiplies,
 * applies and inverts such matrices. Points are columns, so in a product a * b the transform b
 * acts first.
 */
#include "game/screens/map/map_transform.h"

#include <cmath>
#include <utility>

#include "engine/core/crt/crt.h"

namespace wymr {

Mat4 Mat4::identity() {
    Mat4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

// A 2D transform maps (x, y) to (x m00 + y m10 + tx, x m01 + y m11 + ty).
Mat4 Mat4::fromMat2D(const zu::CZuMat2D& t) {
    Mat4 r = identity();
    // The 2D transform keeps its coefficients the other way round, so m10 lands in row 0 and m01
    // in row 1; toMat2D swaps them back. 4096 stands for 1.0.
    r.m[0][0] = float(t.m00) / 4096.0f;
    r.m[0][1] = float(t.m10) / 4096.0f;
    r.m[1][0] = float(t.m01) / 4096.0f;
    r.m[1][1] = float(t.m11) / 4096.0f;
    r.m[0][3] = float(t.translation.x);
    r.m[1][3] = float(t.translation.y);
    return r;
}

Mat4 Mat4::translation(float x, float y) {
    Mat4 r = identity();
    r.m[0][3] = x;
    r.m[1][3] = y;
    return r;
}

Mat4 Mat4::scaling(float s) {
    Mat4 r = identity();
    r.m[0][0] = r.m[1][1] = s;
    return r;
}

zu::CZuMat2D Mat4::toMat2D() const {
    // The casts cut toward zero: 0.3 becomes 1228 and a translation of -3.7 becomes -3.
    return {int32_t(m[0][0] * 4096.0f), int32_t(m[1][0] * 4096.0f), int32_t(m[0][1] * 4096.0f),
            int32_t(m[1][1] * 4096.0f), {int32_t(m[0][3]), int32_t(m[1][3])}};
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
}

void Mat4::apply(float x, float y, float z, float w, float out[4]) const {
    const float v[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + m[i][3] * v[3];
}

bool Mat4::inverse(Mat4& out) const {
    // The elimination runs on a copy, taken before out is written, so out may be this same matrix.
    Mat4 a = *this;
    out = identity();
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a.m[r][c]) > std::fabs(a.m[pivot][c])) pivot = r;
        // The pivot is the largest candidate in the column, so zero here means that all of them
        // are zero.
        if (a.m[pivot][c] == 0.0f) {
            zu::printf("mat4::inverse: singular matrix; can't invert\n");
            out = identity();
            return false;
        }
        std::swap(a.m[c], a.m[pivot]);
        std::swap(out.m[c], out.m[pivot]);
        // Copied first, because the loop overwrites a.m[c][c] itself; f below is copied for the
        // same reason.
        const float d = a.m[c][c];
        for (int j = 0; j < 4; ++j) {
            a.m[c][j] /= d;
            out.m[c][j] /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const float f = a.m[r][c];
            for (int j = 0; j < 4; ++j) {
                a.m[r][j] -= f * a.m[c][j];
                out.m[r][j] -= f * out.m[c][j];
            }
        }
    }
    return true;
}

}  // namespace wymr
