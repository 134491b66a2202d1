// The sample generators: integer fixed point, 12-bit rate fraction, 8-bit volume, mixing
// saturates.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/sound/sound.h"

namespace zu {

namespace {

constexpr int32_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Holds every difference a code can make, so that decoding costs a lookup. n * s is divided once,
// at the end: step 7 with code 3 gives 0 + 21 / 4 = 5, where adding 7 / 4 and 7 / 2 separately
// would give 4.
struct AdpcmTable {
    int32_t d[89][8];
    AdpcmTable() {
        for (int k = 0; k < 89; ++k) {
            const int32_t s = kStepTable[k];
            d[k][0] = s / 8;
            d[k][1] = s / 4 + s / 8;
            for (int n = 2; n < 8; ++n) d[k][n] = s / 8 + (n * s) / 4;
        }
    }
};

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

void Emit(K7qSoundFillInfo* info, int32_t at, int32_t volume, int32_t value) {
    const int32_t out = (volume * value) >> 8;
    if (info->mix)
        info->target[at] = Clamp16(info->target[at] + out);
    else
        info->target[at] = Clamp16(out);
}

// Step per output sample in 12-bit fraction units, and the channel's volume (0..256).
void ChannelRate(int32_t channel, uint32_t& step, int32_t& volume) {
    const int64_t rate = api::k7qSoundChannelGetInt(channel, K7Q_SOUND_CHANNEL_RATE);
    const int64_t freq = api::k7qSoundGetInt(K7Q_SOUND_OUTPUT_FREQUENCY);
    // 22050 Hz on a 48000 Hz output gives 1881, about 0.46 of a sample per output sample. Without
    // a usable rate the step is 0, on which the generators end the sound.
    step = freq > 0 && rate > 0 ? static_cast<uint32_t>(rate * kSoundOne / freq) : 0;
    // Caps one output sample at 64 input samples, which bounds the decoding loop in SoundGenAdpcm.
    if (step > (64u << 12)) step = 64u << 12;
    volume = api::k7qSoundChannelGetInt(channel, K7Q_SOUND_CHANNEL_VOLUME);
    // The range keeps volume products within 32 bits and scaled samples within 16, which lets
    // PcmRun skip clamping when it does not mix.
    volume = volume < 0 ? 0 : volume > 256 ? 256 : volume;
}

// Flags the end and rewinds the state, so that the next call starts the data afresh; produced may
// be less than was asked for.
int32_t Finish(K7qSoundFillInfo* info, SoundGenState* st, int32_t produced) {
    info->endOfSample = 1;
    SoundGenRestart(st);
    return produced;
}

// Samples are little-endian, as the host is.
template <bool kEight>
int32_t SamplePcm(const uint8_t* base, size_t i) {
    if (kEight) return static_cast<int8_t>(base[i]) * 256;  // widened to 16 bits
    int16_t v;
    std::memcpy(&v, base + 2 * i, 2);
    return v;
}

// Produces up to n samples into out from the generator's position; answers how many before
// the data ran out. One loop per data width, output mode and rate kind.
template <bool kEight, bool kMix, bool kInterpolate>
int32_t PcmRun(const uint8_t* base, SoundGenState* st, int16_t* out, int32_t n, uint32_t step, int32_t volume) {
    uint32_t pos = st->pos, frac = st->frac;
    // GenPcm restarts the state once pos reaches count, so pos is not above count here and count -
    // pos does not wrap.
    const uint32_t count = st->count;
    if (!kInterpolate) {
        // One sample per output sample: the run's length is known, and the loop vectorises.
        const int32_t k = count - pos < static_cast<uint32_t>(n) ? static_cast<int32_t>(count - pos) : n;
        const uint8_t* from = base + (kEight ? pos : 2 * size_t(pos));
        for (int32_t o = 0; o < k; ++o) {
            const int32_t scaled = (volume * SamplePcm<kEight>(from, uint32_t(o))) >> 8;
            out[o] = kMix ? Clamp16(out[o] + scaled) : static_cast<int16_t>(scaled);
        }
        st->pos = pos + uint32_t(k);
        return k;
    }
    int32_t o = 0;
    for (; o < n && pos < count; ++o) {
        int32_t v = SamplePcm<kEight>(base, pos);
        // Blends towards the next sample: from 1000 to 2000 at fraction 1024 gives 1250. The last
        // sample has no successor and is played as it is.
        if (pos + 1 < count) v += ((SamplePcm<kEight>(base, pos + 1) - v) * static_cast<int32_t>(frac)) >> 12;
        const int32_t scaled = (volume * v) >> 8;
        out[o] = kMix ? Clamp16(out[o] + scaled) : static_cast<int16_t>(scaled);
        frac += step;
        pos += frac >> 12;
        frac &= 0xfff;
    }
    st->pos = pos;
    st->frac = frac;
    return o;
}

template <bool kEight>
int32_t GenPcm(void* fillInfo, void* state) {
    auto* info = static_cast<K7qSoundFillInfo*>(fillInfo);
    auto* st = static_cast<SoundGenState*>(state);
    if (!info || !st || !info->target || info->framesWanted <= 0) return 0;
    const auto* base = reinterpret_cast<const uint8_t*>(info->samples);
    if (!st->started) {
        st->started = true;
        st->pos = 0;
        st->frac = 0;
        const uint32_t n = info->samplesAvailable > 0 ? static_cast<uint32_t>(info->samplesAvailable) : 0;
        // The available length is in 16-bit units, so 8-bit data has two samples in each. Three
        // units for 5 bytes give 6, which dataBytes cuts to 5.
        st->count = kEight ? n * 2 : n;
        // The channel counts 16-bit units, rounded up over an odd byte that is not data.
        if (kEight && st->dataBytes && st->dataBytes < st->count) st->count = st->dataBytes;
    }
    // The mixer hands the data from the channel's position; the generator keeps its own.
    if (!base) return Finish(info, st, 0);
    uint32_t step;
    int32_t volume;
    ChannelRate(info->channel, step, volume);
    if (step == 0) return Finish(info, st, 0);
    const int32_t n = info->framesWanted;
    int16_t* out = info->target;
    int32_t done;
    // Adding silence leaves the target as it is, but the position must keep pace for when the
    // volume rises. Without mixing, the loops below have to write the zeros.
    if (volume == 0 && info->mix) {
        // Silent: only the position moves.
        for (done = 0; done < n && st->pos < st->count; ++done) {
            st->frac += step;
            st->pos += st->frac >> 12;
            st->frac &= 0xfff;
        }
    } else if (step == static_cast<uint32_t>(kSoundOne)) {
        done = info->mix ? PcmRun<kEight, true, false>(base, st, out, n, step, volume)
                         : PcmRun<kEight, false, false>(base, st, out, n, step, volume);
    } else {
        done = info->mix ? PcmRun<kEight, true, true>(base, st, out, n, step, volume)
                         : PcmRun<kEight, false, true>(base, st, out, n, step, volume);
    }
    if (done < n || st->pos >= st->count) return Finish(info, st, done);
    return n;
}

// Next decoded ADPCM sample; false at the end of the data.
bool AdpcmNext(SoundGenState* st, int32_t& out) {
    const CZuSoundDataADPCM* a = st->adpcm;
    // The smaller of the buffer and the channel's share limits the reads; a missing buffer gives
    // 0, so the header check fails before a byte is touched.
    const uint32_t size = !a->buffer ? 0 : a->bufferSize < st->adpcmEnd ? a->bufferSize : st->adpcmEnd;
    const uint8_t* b = a->buffer;
    if (st->blockLeft == 0) {
        // A new block: its header gives the first sample and the step index.
        const uint32_t start = st->blockStart;
        // A block needs its 4-byte header and at least one code byte; a block size of 0 would also
        // read the same header for ever.
        if (start + 4 > size || a->blockSize <= 4) return false;
        st->predictor = static_cast<int16_t>(b[start] | (b[start + 1] << 8));
        st->index = b[start + 2] > 88 ? 88 : b[start + 2];
        st->byteOffset = start + 4;
        st->highNibble = false;
        st->blockLeft = a->samplesPerBlock > 0 ? a->samplesPerBlock - 1 : 0;
        st->blockStart = start + a->blockSize;
        out = st->predictor;
        return true;
    }
    const uint32_t end = st->blockStart < size ? st->blockStart : size;
    // The block's bytes ran out before its count. With blockLeft at 0 the call takes the header
    // branch, so it recurses only once.
    if (st->byteOffset >= end) {
        st->blockLeft = 0;
        return AdpcmNext(st, out);
    }
    const uint8_t byte = b[st->byteOffset];
    // The low half of a byte comes first: 0x3A gives code 10, then 3.
    const int32_t code = st->highNibble ? byte >> 4 : byte & 15;
    if (st->highNibble) ++st->byteOffset;
    st->highNibble = !st->highNibble;
    --st->blockLeft;
    // The low three bits choose the size and bit 3 the sign. Code 10 at index 8, step 16, is 2 +
    // 32 / 4 = 10 downwards, and the index then drops to 7 for the next code.
    const int32_t diff = SoundAdpcmTable()[st->index][code & 7];
    st->predictor = Clamp16(code & 8 ? st->predictor - diff : st->predictor + diff);
    st->index += kIndexChange[code & 7];
    st->index = st->index < 0 ? 0 : st->index > 88 ? 88 : st->index;
    out = st->predictor;
    return true;
}

}  // namespace

const int32_t (&SoundAdpcmTable())[89][8] {
    static const AdpcmTable table;
    return table.d;
}

// Clearing started makes the next call read the length and, for ADPCM, the data object again.
void SoundGenRestart(SoundGenState* st) {
    SoundGenState fresh;
    fresh.pan = st->pan;
    fresh.dataBytes = st->dataBytes;
    fresh.mono = st->mono;
    *st = fresh;
}

// Runs the mono generator in chunks and spreads each over two channels. The generator keeps its
// place in st, so the chunks join without a gap.
int32_t SoundGenStereo(void* fillInfo, void* state) {
    auto* info = static_cast<K7qSoundFillInfo*>(fillInfo);
    auto* st = static_cast<SoundGenState*>(state);
    if (!info || !st || !st->mono || !info->target || info->framesWanted <= 0) return 0;
    // Balance: the centre keeps both sides at full level, as the mono mix did.
    const int32_t given = st->pan ? st->pan->load(std::memory_order_relaxed) : 0;
    const int32_t pan = given < -kSoundOne ? -kSoundOne : given > kSoundOne ? kSoundOne : given;
    // Panning only lowers the far side: a pan of 1024 gives left 3072 and right 4096.
    const int32_t left = pan > 0 ? kSoundOne - pan : kSoundOne, right = pan < 0 ? kSoundOne + pan : kSoundOne;
    constexpr int32_t kChunk = 256;
    int16_t mono[kChunk];
    int32_t done = 0;
    while (done < info->framesWanted) {
        // The generator gets a copy with mixing off, because mixing is done here after the
        // weighting; its end flag therefore has to be passed on by hand.
        K7qSoundFillInfo part = *info;
        part.target = mono;
        part.framesWanted = info->framesWanted - done < kChunk ? info->framesWanted - done : kChunk;
        part.mix = 0;
        part.stereo = 0;
        part.endOfSample = 0;
        int32_t k = st->mono(&part, st);
        k = k < 0 ? 0 : k > part.framesWanted ? part.framesWanted : k;
        int16_t* out = info->target + 2 * done;
        for (int32_t i = 0; i < k; ++i) {
            const int32_t l = (mono[i] * left) >> 12, r = (mono[i] * right) >> 12;
            out[2 * i] = Clamp16(info->mix ? out[2 * i] + l : l);
            out[2 * i + 1] = Clamp16(info->mix ? out[2 * i + 1] + r : r);
        }
        done += k;
        if (part.endOfSample) {
            info->endOfSample = 1;
            break;
        }
        // A short chunk without an end flag also stops, or a generator that yields nothing would
        // hold the loop for ever.
        if (k < part.framesWanted) break;
    }
    return done;
}

int32_t SoundGenPcm8(void* fillInfo, void* state) { return GenPcm<true>(fillInfo, state); }
int32_t SoundGenPcm16(void* fillInfo, void* state) { return GenPcm<false>(fillInfo, state); }

int32_t SoundGenAdpcm(void* fillInfo, void* state) {
    auto* info = static_cast<K7qSoundFillInfo*>(fillInfo);
    auto* st = static_cast<SoundGenState*>(state);
    if (!info || !st || !info->target || info->framesWanted <= 0) return 0;
    if (!st->started) {
        SoundGenRestart(st);
        st->started = true;
        // For ADPCM the channel's position is the address of the sound data object, not of
        // samples; its format is checked before the decoder uses it.
        st->adpcm = reinterpret_cast<const CZuSoundDataADPCM*>(
            static_cast<intptr_t>(api::k7qSoundChannelGetInt64(info->channel, K7Q_SOUND_CHANNEL_POSITION)));
        if (!st->adpcm || st->adpcm->format != kSoundAdpcm) return Finish(info, st, 0);
        const uint32_t count = info->samplesAvailable > 0 ? static_cast<uint32_t>(info->samplesAvailable) : 0;
        st->adpcmEnd = (count & ~1u) * 2;
        int32_t first = 0;
        if (!AdpcmNext(st, first)) return Finish(info, st, 0);
        st->cur = first;
        st->haveNext = AdpcmNext(st, st->next);
    }
    uint32_t step;
    int32_t volume;
    ChannelRate(info->channel, step, volume);
    if (step == 0) return Finish(info, st, 0);
    for (int32_t o = 0; o < info->framesWanted; ++o) {
        int32_t v = st->cur;
        if (st->haveNext) v += ((st->next - st->cur) * static_cast<int32_t>(st->frac)) >> 12;
        // Such low volumes count as silence. Decoding still goes on below, as each sample depends
        // on the one before.
        if (volume <= 7) {
            if (!info->mix) info->target[o] = 0;
        } else {
            Emit(info, o, volume, v);
        }
        st->frac += step;
        uint32_t advance = st->frac >> 12;
        st->frac &= 0xfff;
        // Every sample passed over must be decoded too. When none is left, o + 1 counts the output
        // just written.
        while (advance--) {
            if (!st->haveNext) return Finish(info, st, o + 1);
            st->cur = st->next;
            st->haveNext = AdpcmNext(st, st->next);
        }
    }
    return info->framesWanted;
}

}  // namespace zu
