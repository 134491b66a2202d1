/*
 * Works out lengths, unit vectors, 2D matrix products and inverses, sines and colour products,
 * mostly in fixed point where 4096 stands for 1.0 and also for a full turn. ZuGeomInit must run
 * before the integer GetLength and the table-based Normalise methods, because they read two shared
 * root tables that hold zeros until it fills them. Those methods shift large components down so
 * that the sum of squares fits 32 bits, then look up its root. NormaliseExact and the float
 * methods compute their roots directly and need no tables. Matrices act on row vectors, which sets
 * the order of every product here.
 */
#include "engine/core/geom/geom.h"

#include <cmath>

#include "engine/core/serial/serialise.h"

namespace zu {

// Entry i holds sqrt(i) * 2^18; entry 625, for example, is 25 * 262144 = 6553600.
uint32_t ZuRootTable[4097];
// Entry k holds about 32768 / sqrt(k): 32768 at 1, 4096 at 64. Entry 0 is 0 so that a zero vector
// normalises to zero instead of dividing by zero.
int32_t ZuInvRootTable[4096];
CZuMat ZuMatIdentity;
CZuFMat ZuFMatIdentity;
CZuMat2D ZuMat2DIdentity;
CZuVec3 ZuVec3Zero;
const CZuColour ZuColourTable[9] = {{0, 0, 0, 255},     {255, 255, 255, 255}, {128, 128, 128, 255},
                                    {255, 0, 0, 255},   {0, 255, 0, 255},     {0, 0, 255, 255},
                                    {255, 0, 255, 255}, {0, 255, 255, 255},   {255, 255, 0, 255}};

namespace {

// Number of ZuGeomInit calls not yet matched by ZuGeomTerminate.
int g_geomRefs = 0;

// floor(4096 sin(i pi / 2048)), a quarter wave.
constexpr uint16_t kSine[1025] = {
    0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 69, 75, 81, 87, 94,
    100, 106, 113, 119, 125, 131, 138, 144, 150, 157, 163, 169, 175, 182, 188, 194,
    200, 207, 213, 219, 226, 232, 238, 244, 251, 257, 263, 269, 276, 282, 288, 295,
    301, 307, 313, 320, 326, 332, 338, 345, 351, 357, 363, 370, 376, 382, 388, 395,
    401, 407, 413, 420, 426, 432, 438, 445, 451, 457, 463, 470, 476, 482, 488, 495,
    501, 507, 513, 520, 526, 532, 538, 545, 551, 557, 563, 569, 576, 582, 588, 594,
    601, 607, 613, 619, 625, 632, 638, 644, 650, 656, 663, 669, 675, 681, 687, 694,
    700, 706, 712, 718, 725, 731, 737, 743, 749, 755, 762, 768, 774, 780, 786, 792,
    799, 805, 811, 817, 823, 829, 836, 842, 848, 854, 860, 866, 872, 879, 885, 891,
    897, 903, 909, 915, 921, 928, 934, 940, 946, 952, 958, 964, 970, 976, 983, 989,
    995, 1001, 1007, 1013, 1019, 1025, 1031, 1037, 1043, 1050, 1056, 1062, 1068, 1074, 1080, 1086,
    1092, 1098, 1104, 1110, 1116, 1122, 1128, 1134, 1140, 1146, 1152, 1158, 1164, 1170, 1176, 1182,
    1189, 1195, 1201, 1207, 1213, 1219, 1225, 1231, 1237, 1243, 1248, 1254, 1260, 1266, 1272, 1278,
    1284, 1290, 1296, 1302, 1308, 1314, 1320, 1326, 1332, 1338, 1344, 1350, 1356, 1362, 1368, 1373,
    1379, 1385, 1391, 1397, 1403, 1409, 1415, 1421, 1427, 1433, 1438, 1444, 1450, 1456, 1462, 1468,
    1474, 1479, 1485, 1491, 1497, 1503, 1509, 1515, 1520, 1526, 1532, 1538, 1544, 1550, 1555, 1561,
    1567, 1573, 1579, 1584, 1590, 1596, 1602, 1608, 1613, 1619, 1625, 1631, 1636, 1642, 1648, 1654,
    1659, 1665, 1671, 1677, 1682, 1688, 1694, 1699, 1705, 1711, 1717, 1722, 1728, 1734, 1739, 1745,
    1751, 1756, 1762, 1768, 1773, 1779, 1785, 1790, 1796, 1802, 1807, 1813, 1819, 1824, 1830, 1835,
    1841, 1847, 1852, 1858, 1864, 1869, 1875, 1880, 1886, 1891, 1897, 1903, 1908, 1914, 1919, 1925,
    1930, 1936, 1941, 1947, 1952, 1958, 1964, 1969, 1975, 1980, 1986, 1991, 1997, 2002, 2007, 2013,
    2018, 2024, 2029, 2035, 2040, 2046, 2051, 2057, 2062, 2067, 2073, 2078, 2084, 2089, 2094, 2100,
    2105, 2111, 2116, 2121, 2127, 2132, 2138, 2143, 2148, 2154, 2159, 2164, 2170, 2175, 2180, 2186,
    2191, 2196, 2201, 2207, 2212, 2217, 2223, 2228, 2233, 2238, 2244, 2249, 2254, 2259, 2265, 2270,
    2275, 2280, 2286, 2291, 2296, 2301, 2306, 2312, 2317, 2322, 2327, 2332, 2337, 2343, 2348, 2353,
    2358, 2363, 2368, 2373, 2379, 2384, 2389, 2394, 2399, 2404, 2409, 2414, 2419, 2424, 2429, 2434,
    2439, 2445, 2450, 2455, 2460, 2465, 2470, 2475, 2480, 2485, 2490, 2495, 2500, 2505, 2510, 2515,
    2519, 2524, 2529, 2534, 2539, 2544, 2549, 2554, 2559, 2564, 2569, 2574, 2578, 2583, 2588, 2593,
    2598, 2603, 2608, 2613, 2617, 2622, 2627, 2632, 2637, 2641, 2646, 2651, 2656, 2661, 2665, 2670,
    2675, 2680, 2684, 2689, 2694, 2699, 2703, 2708, 2713, 2717, 2722, 2727, 2732, 2736, 2741, 2746,
    2750, 2755, 2760, 2764, 2769, 2773, 2778, 2783, 2787, 2792, 2796, 2801, 2806, 2810, 2815, 2819,
    2824, 2828, 2833, 2837, 2842, 2847, 2851, 2856, 2860, 2865, 2869, 2874, 2878, 2882, 2887, 2891,
    2896, 2900, 2905, 2909, 2914, 2918, 2922, 2927, 2931, 2936, 2940, 2944, 2949, 2953, 2957, 2962,
    2966, 2970, 2975, 2979, 2983, 2988, 2992, 2996, 3000, 3005, 3009, 3013, 3018, 3022, 3026, 3030,
    3034, 3039, 3043, 3047, 3051, 3055, 3060, 3064, 3068, 3072, 3076, 3080, 3085, 3089, 3093, 3097,
    3101, 3105, 3109, 3113, 3117, 3121, 3126, 3130, 3134, 3138, 3142, 3146, 3150, 3154, 3158, 3162,
    3166, 3170, 3174, 3178, 3182, 3186, 3190, 3193, 3197, 3201, 3205, 3209, 3213, 3217, 3221, 3225,
    3229, 3232, 3236, 3240, 3244, 3248, 3252, 3255, 3259, 3263, 3267, 3271, 3274, 3278, 3282, 3286,
    3289, 3293, 3297, 3301, 3304, 3308, 3312, 3315, 3319, 3323, 3326, 3330, 3334, 3337, 3341, 3345,
    3348, 3352, 3356, 3359, 3363, 3366, 3370, 3373, 3377, 3381, 3384, 3388, 3391, 3395, 3398, 3402,
    3405, 3409, 3412, 3416, 3419, 3423, 3426, 3429, 3433, 3436, 3440, 3443, 3447, 3450, 3453, 3457,
    3460, 3463, 3467, 3470, 3473, 3477, 3480, 3483, 3487, 3490, 3493, 3497, 3500, 3503, 3506, 3510,
    3513, 3516, 3519, 3522, 3526, 3529, 3532, 3535, 3538, 3541, 3545, 3548, 3551, 3554, 3557, 3560,
    3563, 3566, 3570, 3573, 3576, 3579, 3582, 3585, 3588, 3591, 3594, 3597, 3600, 3603, 3606, 3609,
    3612, 3615, 3618, 3621, 3624, 3627, 3629, 3632, 3635, 3638, 3641, 3644, 3647, 3650, 3652, 3655,
    3658, 3661, 3664, 3667, 3669, 3672, 3675, 3678, 3680, 3683, 3686, 3689, 3691, 3694, 3697, 3700,
    3702, 3705, 3708, 3710, 3713, 3716, 3718, 3721, 3723, 3726, 3729, 3731, 3734, 3736, 3739, 3742,
    3744, 3747, 3749, 3752, 3754, 3757, 3759, 3762, 3764, 3767, 3769, 3772, 3774, 3776, 3779, 3781,
    3784, 3786, 3789, 3791, 3793, 3796, 3798, 3800, 3803, 3805, 3807, 3810, 3812, 3814, 3816, 3819,
    3821, 3823, 3826, 3828, 3830, 3832, 3834, 3837, 3839, 3841, 3843, 3845, 3848, 3850, 3852, 3854,
    3856, 3858, 3860, 3862, 3864, 3867, 3869, 3871, 3873, 3875, 3877, 3879, 3881, 3883, 3885, 3887,
    3889, 3891, 3893, 3895, 3897, 3899, 3900, 3902, 3904, 3906, 3908, 3910, 3912, 3914, 3915, 3917,
    3919, 3921, 3923, 3925, 3926, 3928, 3930, 3932, 3933, 3935, 3937, 3939, 3940, 3942, 3944, 3945,
    3947, 3949, 3950, 3952, 3954, 3955, 3957, 3959, 3960, 3962, 3963, 3965, 3967, 3968, 3970, 3971,
    3973, 3974, 3976, 3977, 3979, 3980, 3982, 3983, 3985, 3986, 3988, 3989, 3990, 3992, 3993, 3995,
    3996, 3997, 3999, 4000, 4001, 4003, 4004, 4005, 4007, 4008, 4009, 4011, 4012, 4013, 4014, 4016,
    4017, 4018, 4019, 4020, 4022, 4023, 4024, 4025, 4026, 4027, 4029, 4030, 4031, 4032, 4033, 4034,
    4035, 4036, 4037, 4038, 4039, 4040, 4041, 4042, 4043, 4044, 4045, 4046, 4047, 4048, 4049, 4050,
    4051, 4052, 4053, 4054, 4055, 4056, 4057, 4057, 4058, 4059, 4060, 4061, 4062, 4062, 4063, 4064,
    4065, 4065, 4066, 4067, 4068, 4068, 4069, 4070, 4071, 4071, 4072, 4073, 4073, 4074, 4075, 4075,
    4076, 4076, 4077, 4078, 4078, 4079, 4079, 4080, 4080, 4081, 4081, 4082, 4082, 4083, 4083, 4084,
    4084, 4085, 4085, 4086, 4086, 4087, 4087, 4087, 4088, 4088, 4089, 4089, 4089, 4090, 4090, 4090,
    4091, 4091, 4091, 4091, 4092, 4092, 4092, 4092, 4093, 4093, 4093, 4093, 4094, 4094, 4094, 4094,
    4094, 4094, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095, 4095,
    4096,
};

// clz with clz(0) = 31, as the tables were built with it.
int Clz(uint32_t v) {
    // __builtin_clz is undefined for 0, so that case must be caught first.
    return v == 0 ? 31 : __builtin_clz(v);
}
// Index of the highest set bit. 0 gives 0, the same as 1, so callers can pass an all-zero vector
// without a check of their own.
int TopBit(uint32_t v) { return 31 - Clz(v); }

// Negating as unsigned keeps the lowest int32 value defined: it becomes 2^31.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// Bit-by-bit square root; the starting step sets the scale of the answer. For a = 2^30 the first
// pass adds the whole step, so 1 << 27 means 32768 * 4096, a root scaled by 4096, and 1 << 21
// means a root scaled by 64.
uint32_t SqrtBits(uint32_t a, uint32_t step) {
    uint32_t result = 0, root = 0, bit = 1u << 30;
    for (;;) {
        uint32_t t = bit + root;
        // The sum reaches 0 once bit has run out and root has halved away. After sixteen passes
        // bit is 0 and root holds the whole part; later passes only approximate fraction bits.
        if (t == 0) break;
        root >>= 1;
        if (t <= a) {
            a -= t;
            result += step;
            root |= bit;
        }
        bit >>= 2;
        step >>= 1;
        if (step == 0) break;
    }
    return result;
}

// Returns about 4096 * sqrt(s) for the full unsigned range. For s = 10000 the shift is 4, entry
// 625 is 6553600, and a right shift by 4 gives 409600, which is 100 * 4096.
uint32_t RootLookup(uint32_t s) {
    int n = Clz(s);
    if (n <= 21) {
        // The shift is kept even because its root is then a whole shift of half the size. The
        // index lands between 512 and 2047.
        int sh = (22 - n) & ~1;
        uint32_t i = s >> sh;
        // Rounds the index to the nearest entry by the highest bit dropped; with no shift there is
        // no such bit to read.
        if (sh > 0 && ((s >> (sh - 1)) & 1)) ++i;
        uint32_t r = ZuRootTable[i];
        int e = 6 - sh / 2;
        return e > 0 ? r >> e : r << -e;
    }
    // Small values are shifted up to use finer entries. For s = 1 the shift is 8, entry 256 is
    // 2^22, and shifting right by 10 gives 4096.
    int c = (n - 22) & ~1;
    return ZuRootTable[s << c] >> ((c + 12) / 2);
}

int32_t InvRootLookup(uint32_t s) {
    int n = Clz(s);
    // From 1024 up, the answer is about 2^24 / sqrt(s). NormaliseFixed sends either 0 or at least
    // 2^26, so its non-zero sums take this branch.
    if (n <= 21) {
        int t = (22 - n) >> 1;
        return (ZuInvRootTable[s >> (2 * t)] << 9) >> t;
    }
    int t = (n - 21) >> 1;
    return ZuInvRootTable[s << (2 * t)] << (9 - t);
}

// Moves a value whose top bit is at from so that it lies at to. Right shifts round towards minus
// infinity; left shifts go through unsigned so that negative values stay defined.
int32_t ShiftTo(int32_t v, int from, int to) {
    return from > to ? v >> (from - to) : int32_t(uint32_t(v) << (to - from));
}

// Scales the components so that their top bit lands on `target`, then multiplies them by
// the inverse root of their squared length.
template <typename T>
void NormaliseFixed(T* c, int count, int target) {
    // The OR of the magnitudes has the same top bit as the largest one, so one shift serves all
    // components and keeps the direction.
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i) bits |= Magnitude(c[i]);
    int h = TopBit(bits);
    int32_t v[3];
    uint32_t s = 0;
    for (int i = 0; i < count; ++i) {
        v[i] = T(ShiftTo(c[i], h, target));
        // Summed as unsigned because two components at target 14 can reach 2^31.
        s += uint32_t(v[i]) * uint32_t(v[i]);
    }
    int32_t r = InvRootLookup(s);
    // The inverse root carries 2^24, so dropping 12 bits leaves a length of about 4096. With
    // target 14, (3, 4) becomes (12288, 16384), the inverse root is 819, and the result is (2457,
    // 3276).
    for (int i = 0; i < count; ++i) c[i] = T(int32_t((int64_t(v[i]) * r) >> 12));
}

}  // namespace

uint32_t ZuSqrtScaled4096(uint32_t a) { return SqrtBits(a, 1u << 27); }
uint32_t ZuSqrtScaled64(uint32_t a) { return SqrtBits(a, 1u << 21); }

// Bits 10 and 11 pick the quadrant and the low ten bits the step in it, so negative and large
// angles wrap. Angle 1536 is step 512 of the second quadrant and gives 2896. The mirrored
// quadrants read entry 1024 at step 0, hence the 1025 entries.
int32_t ZuSin(int32_t angle) {
    uint32_t q = uint32_t(angle) & 0xc00, i = uint32_t(angle) & 0x3ff;
    switch (q) {
        case 0x000: return kSine[i];
        case 0x400: return kSine[1024 - i];
        case 0x800: return -int32_t(kSine[i]);
        default: return -int32_t(kSine[1024 - i]);
    }
}

int32_t ZuCos(int32_t angle) {
    // A quarter turn is added for the quadrant only, since adding 0x400 leaves the low ten bits
    // unchanged. Angle 0 therefore reads entry 1024 and gives 4096.
    uint32_t q = (uint32_t(angle) + 0x400) & 0xc00, i = uint32_t(angle) & 0x3ff;
    switch (q) {
        case 0x000: return kSine[i];
        case 0x400: return kSine[1024 - i];
        case 0x800: return -int32_t(kSine[i]);
        default: return -int32_t(kSine[1024 - i]);
    }
}

// The reset must come before the diagonal is set, or it would wipe it.
void CZuMat::SetScaledIdentity(int32_t s) {
    *this = CZuMat{};
    m[0][0] = m[1][1] = m[2][2] = s;
}

void CZuFMat::SetScaledIdentity(float s) {
    *this = CZuFMat{};
    m[0][0] = m[1][1] = m[2][2] = s;
}

void ZuGeomInit() {
    // Nested calls only raise the count. After the count has returned to 0, the next call rebuilds
    // the same values.
    if (g_geomRefs++ > 0) return;
    ZuMatIdentity.SetScaledIdentity(4096);
    ZuFMatIdentity.SetScaledIdentity(1.0f);
    ZuMat2DIdentity = CZuMat2D{4096, 0, 0, 4096, {0, 0}};
    ZuVec3Zero = CZuVec3{0, 0, 0};
    for (uint32_t i = 0; i <= 4096; ++i) ZuRootTable[i] = ZuSqrtScaled4096(i * 4096);
    ZuInvRootTable[0] = 0;
    for (uint32_t k = 1; k < 4096; ++k) {
        int32_t s = int32_t(ZuSqrtScaled64(64 * k));
        // With s equal to about 512 * sqrt(k), both forms give the same quotient, 2^30 / s. For k
        // = 64, s is 4096, the quotient is 2^18, and the shift by 6 stores 4096.
        int32_t v = (s & 0xfff) ? (1 << 30) / s : (1 << 18) / (s >> 12);
        ZuInvRootTable[k] = v >> 6;
    }
}

// Only the count drops; tables and identities keep their values. Surplus calls at 0 are ignored.
void ZuGeomTerminate() {
    if (g_geomRefs > 0) --g_geomRefs;
}

// The order and width of these calls fix the layout of the serialised data.
void CZuVec2::Serialise() {
    ZuSerialiseInt32(&x);
    ZuSerialiseInt32(&y);
}

void CZuSVec2::Serialise() {
    ZuSerialiseInt16(&x);
    ZuSerialiseInt16(&y);
}

// Unsigned arithmetic makes overflow wrap. The result is exact and positive while both components
// are within 32767 of zero.
int32_t CZuVec2::GetLengthSquared() const {
    return int32_t(uint32_t(x) * uint32_t(x) + uint32_t(y) * uint32_t(y));
}

int32_t CZuVec2::GetLength() const {
    int h = TopBit(Magnitude(x) | Magnitude(y));
    // Below 2^15 per component the squares sum to less than 2^31, so no scaling is needed. (60,
    // 80) gives 10000, then 409600, then 100.
    if (h <= 14) return int32_t(RootLookup(uint32_t(GetLengthSquared())) >> 12);
    int k = h - 14;
    CZuVec2 v{x >> k, y >> k};
    uint32_t r = RootLookup(uint32_t(v.GetLengthSquared()));
    // Undoes the shift by k together with the root's factor of 4096. For (60000, 80000) the top
    // bit is 16 and k is 2, so the root of (15000, 20000) is shifted right by 10 instead of 12.
    return int32_t(k < 12 ? r >> (12 - k) : r << (k - 12));
}

void CZuVec2::Normalise() {
    int32_t c[2] = {x, y};
    NormaliseFixed(c, 2, 14);
    x = c[0];
    y = c[1];
}

CZuVec2 CZuVec2::GetNormalised() const {
    CZuVec2 v = *this;
    v.Normalise();
    return v;
}

int32_t CZuVec3::GetLengthSquared() const {
    return int32_t(uint32_t(x) * uint32_t(x) + uint32_t(y) * uint32_t(y) + uint32_t(z) * uint32_t(z));
}

void CZuVec3::Normalise() {
    int32_t c[3] = {x, y, z};
    NormaliseFixed(c, 3, 13);
    x = c[0];
    y = c[1];
    z = c[2];
}

void CZuSVec3::Normalise() {
    int16_t c[3] = {x, y, z};
    NormaliseFixed(c, 3, 13);
    x = c[0];
    y = c[1];
    z = c[2];
}

// Computes the root instead of looking it up and rounds the reciprocal. (3, 4, 0) becomes (2457,
// 3277, 0), where Normalise gives (2457, 3276, 0).
void CZuSVec3::NormaliseExact() {
    int h = TopBit(Magnitude(x) | Magnitude(y) | Magnitude(z));
    // A top bit of 12 or 13 is left alone; others move to the nearer of the two. The components
    // then fit 16 bits and three squares fit a signed 32-bit sum.
    int target = h > 13 ? 13 : (h < 12 ? 12 : h);
    int32_t c[3] = {ShiftTo(x, h, target), ShiftTo(y, h, target), ShiftTo(z, h, target)};
    for (int32_t& v : c) v = int16_t(v);
    uint32_t l = uint32_t(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    x = int16_t(c[0]);
    y = int16_t(c[1]);
    z = int16_t(c[2]);
    // A zero vector ends here, with its zeros already written back.
    if (l == 0) return;
    // An even shift brings the sum close to the top of 32 bits for a more precise root; t + 7 then
    // removes it and leaves 32 times the length. For (3072, 4096, 0), t is 3 and root is 163840,
    // or 32 * 5120.
    int t = (Clz(l) - 1) / 2;
    int32_t root = int32_t(ZuSqrtScaled4096(l << (2 * t)) >> (t + 7));
    if (root == 0) return;
    // Adding root >> 13 before the division amounts to half the divisor, so the quotient 2^24 /
    // length is rounded to nearest.
    int32_t num = (root >> 13) + (1 << 17);
    int32_t v = (root & 0xfff) ? num * 4096 / root : num / (root >> 12);
    x = int16_t((v * c[0]) >> 12);
    y = int16_t((v * c[1]) >> 12);
    z = int16_t((v * c[2]) >> 12);
}

float CZuFVec2::GetLength() const {
    float s = x * x + y * y;
    return std::sqrt(s);
}

void CZuFVec2::Normalise() {
    float l = GetLength();
    // A zero vector stays as it is; dividing by its length would give infinity, then NaN.
    if (l == 0.0f) return;
    float f = 1.0f / l;
    x *= f;
    y *= f;
}

CZuFVec2 CZuFVec2::GetNormalised() const {
    CZuFVec2 v = *this;
    v.Normalise();
    return v;
}

float CZuFVec3::GetLength() const {
    float s = x * x + y * y + z * z;
    return std::sqrt(s);
}

void CZuFVec3::Normalise() {
    float l = GetLength();
    if (l == 0.0f) return;
    float f = 1.0f / l;
    x *= f;
    y *= f;
    z *= f;
}

// The products are summed in 64 bits and shifted once, so rounding happens once, towards minus
// infinity. At a scale of 2048, 3 becomes 1 and -3 becomes -2.
CZuVec2 CZuMat2D::TransformVector(CZuVec2 v) const {
    return {int32_t((int64_t(v.x) * m00 + int64_t(v.y) * m10) >> 12), int32_t((int64_t(v.x) * m01 + int64_t(v.y) * m11) >> 12)};
}

// The translation is in whole units, not scaled by 4096, and is added after the linear part.
CZuVec2 CZuMat2D::TransformPoint(CZuVec2 p) const {
    CZuVec2 v = TransformVector(p);
    return {v.x + translation.x, v.y + translation.y};
}

// The result is complete before out is written, so out may point to this matrix.
void CZuMat2D::GetInverse(CZuMat2D* out) const {
    if (m00 == 4096 && m01 == 0 && m10 == 0 && m11 == 4096) {
        *out = CZuMat2D{4096, 0, 0, 4096, {-translation.x, -translation.y}};
        return;
    }
    int32_t det = int32_t((int64_t(m00) * m11) >> 12) - int32_t((int64_t(m01) * m10) >> 12);
    // The determinant is tested after losing its low 12 bits, so a very small scale counts as
    // singular: 32 on both diagonals gives 1024 >> 12 = 0. The output is then the plain identity,
    // with no signal to the caller.
    if (det == 0) {
        *out = CZuMat2D{4096, 0, 0, 4096, {0, 0}};
        return;
    }
    // Reciprocal of the determinant, scaled by 4096; both forms give the same quotient. A
    // determinant of 16384, which is 4.0, gives 1024.
    int32_t f = (det & 0xfff) == 0 ? 4096 / (det >> 12) : (1 << 24) / det;
    CZuMat2D r;
    r.m00 = int32_t((int64_t(m11) * f) >> 12);
    r.m01 = -int32_t((int64_t(m01) * f) >> 12);
    r.m10 = -int32_t((int64_t(m10) * f) >> 12);
    r.m11 = int32_t((int64_t(m00) * f) >> 12);
    int64_t tx = translation.x, ty = translation.y;
    // The inverse translation is the old one passed through the new linear part and negated, so
    // the four r entries must be set first. With a scale of 8192 and translation 10, r.m00 is 2048
    // and the result is -5.
    r.translation.x = -int32_t((tx * r.m00 + ty * r.m10) >> 12);
    r.translation.y = -int32_t((tx * r.m01 + ty * r.m11) >> 12);
    *out = r;
}

CZuColour CZuColour::Modulate(CZuColour a, CZuColour b) {
    // Adding 1 lets 255 act as exactly 1.0 after the shift by 8: 256 * y >> 8 is y. For 128 and
    // 128 the result is 129 * 128 >> 8 = 64.
    auto ch = [](uint8_t x, uint8_t y) { return uint8_t(((x == 0 ? 0 : x + 1) * y) >> 8); };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// The result applies a first and then b, so swapping the arguments changes it. The translation of
// a is a point that b still has to transform, which also adds b's own translation.
CZuMat2D ZuMat2DCombine(const CZuMat2D& a, const CZuMat2D& b) {
    auto mul = [](int32_t x, int32_t y, int32_t z, int32_t w) { return int32_t((int64_t(x) * y + int64_t(z) * w) >> 12); };
    return {mul(a.m00, b.m00, a.m01, b.m10), mul(a.m00, b.m01, a.m01, b.m11), mul(a.m10, b.m00, a.m11, b.m10),
            mul(a.m10, b.m01, a.m11, b.m11), b.TransformPoint(a.translation)};
}

}  // namespace zu
