// Fixed-point geometry: 12 fraction bits (4096 = 1.0), 4096 angle steps a turn; lengths and
// normalisation go through two tables built once by ZuGeomInit.
#pragma once

#include <cstdint>

namespace zu {

struct CZuVec2 {
    int32_t x, y;
    void Serialise();
    int32_t GetLengthSquared() const;
    int32_t GetLength() const;
    void Normalise();
    CZuVec2 GetNormalised() const;
    bool operator==(const CZuVec2&) const = default;
};

struct CZuSVec2 {
    int16_t x, y;
    void Serialise();
    bool operator==(const CZuSVec2&) const = default;
};

// Red, green, blue, alpha bytes in memory order.
struct CZuColour {
    uint8_t r, g, b, a;
    bool operator==(const CZuColour&) const = default;
    // a applied to b: per channel (a == 0 ? 0 : a + 1) * b >> 8.
    static CZuColour Modulate(CZuColour a, CZuColour b);
};
// By index: black, white, grey, red, green, blue, magenta, cyan, yellow, all opaque.
extern const CZuColour ZuColourTable[9];

struct CZuVec3 {
    int32_t x, y, z;
    int32_t GetLengthSquared() const;
    void Normalise();
};

struct CZuSVec3 {
    int16_t x, y, z;
    void Normalise();
    void NormaliseExact();
    bool IsZero() const { return x == 0 && y == 0 && z == 0; }
};

struct CZuFVec2 {
    float x, y;
    float GetLength() const;
    void Normalise();
    CZuFVec2 GetNormalised() const;
};

struct CZuFVec3 {
    float x, y, z;
    float GetLength() const;
    void Normalise();
};

// Points are row vectors: x' = (x m00 + y m10) >> 12, y' = (x m01 + y m11) >> 12.
struct CZuMat2D {
    int32_t m00, m01, m10, m11;
    CZuVec2 translation;
    void GetInverse(CZuMat2D* out) const;
    // The 2 x 2 part of another matrix with a translation of its own.
    static CZuMat2D FromPart(const CZuMat2D& part, CZuVec2 t) { return {part.m00, part.m01, part.m10, part.m11, t}; }
    CZuVec2 TransformVector(CZuVec2 v) const;
    CZuVec2 TransformPoint(CZuVec2 p) const;
};
// a applied first, then b.
CZuMat2D ZuMat2DCombine(const CZuMat2D& a, const CZuMat2D& b);

struct CZuMat {
    int32_t m[3][3];
    CZuVec3 translation;
    void SetScaledIdentity(int32_t s);
};

struct CZuFMat {
    float m[3][3];
    float translation[3];
    void SetScaledIdentity(float s);
};

extern uint32_t ZuRootTable[4097];
extern int32_t ZuInvRootTable[4096];
extern CZuMat ZuMatIdentity;
extern CZuFMat ZuFMatIdentity;
extern CZuMat2D ZuMat2DIdentity;
extern CZuVec3 ZuVec3Zero;

void ZuGeomInit();
void ZuGeomTerminate();
int32_t ZuSin(int32_t angle);
int32_t ZuCos(int32_t angle);
uint32_t ZuSqrtScaled4096(uint32_t a);
uint32_t ZuSqrtScaled64(uint32_t a);

}  // namespace zu
