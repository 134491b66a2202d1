// The sound manager: a fixed pool of instances, one per mixer channel, kept in step with
// their groups and the master settings at every update.
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/sound/sound.h"
#include "engine/core/util/file_search.h"

namespace zu {

// Shared by Play and the resource destructors, which all test it for null first. ZuSoundStart
// creates the manager and ZuSoundStop clears the pointer before deleting it.
CZuSoundManager* g_soundManager = nullptr;

namespace {

// The upper bound is exclusive, and an empty or reversed range answers lo. Draw(-100, 100) with a
// random value of 450 gives -100 + 450 % 200 = -50. ZuRandom yields at most 32767, so a wider span
// never reaches its upper part.
int32_t Draw(int16_t lo, int16_t hi) {
    if (lo >= hi) return lo;
    return lo + static_cast<int32_t>(static_cast<uint32_t>(ZuRandom()) % static_cast<uint32_t>(hi - lo));
}

// Answers 1 while repeats remain. At the real end it only marks the instance; the list is left
// alone and the next Update does the release.
int32_t OnEnd(void* record, void* user) {
    auto* info = static_cast<K7qSoundEndInfo*>(record);
    auto* inst = static_cast<SoundInstance*>(user);
    if (info && info->repeatsLeft != 0) return 1;
    if (inst) inst->flags |= kInstFinished;
    return 0;
}

CZuSoundGroup* GroupOf(CZuSoundManager* m, const SoundInstance* inst) {
    return inst->spec && inst->spec->group ? inst->spec->group : &m->masterGroup;
}

}  // namespace

CZuSoundManager::CZuSoundManager() {
    int32_t configured = 8;
    if (api::k7qConfigGetInt("SOUND", "MaxChannels", &configured) != 0 || configured <= 0) configured = 8;
    const int32_t platform = api::k7qSoundGetInt(K7Q_SOUND_CHANNEL_COUNT);
    // The smaller count wins: 32 configured on a platform with 16 channels gives 16. A failed
    // lookup or a value of zero or less has already become 8.
    maxChannels = configured < platform ? configured : platform;
    if (maxChannels < 0) maxChannels = 0;
    // Sized once: the in-use list points into the pool.
    pool.SetSize(uint32_t(maxChannels));
    // Every instance stays in this list for good. The first inUseCount entries are taken and the
    // rest are free, so taking and releasing only move that border.
    for (SoundInstance& inst : pool) inUse.PushBack(&inst);
    for (auto& s : states) s.SetSize(uint32_t(maxChannels));
    SoundAdpcmTable();
}

CZuSoundManager::~CZuSoundManager() = default;

void* CZuSoundManager::operator new(size_t size) {
    void* p = malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void CZuSoundManager::operator delete(void* p) { free(p); }

// No search is needed, since the entry at the border is free: with three taken, it hands out
// inUse[3] and the count becomes 4. The spec stays null until Play fills it in, and Update passes
// over such an instance.
SoundInstance* CZuSoundManager::TakeInstance() {
    if (inUseCount >= inUse.Size()) return nullptr;
    SoundInstance* inst = inUse[inUseCount++];
    inst->flags = static_cast<uint16_t>(inst->flags & ~kInstFree);
    return inst;
}

// Swaps the entry with the last taken one and shrinks the taken part. With five taken and i = 1,
// entry 4 moves to 1, the released one goes to 4 and the count becomes 4. A caller walking the
// list must therefore look at i again or walk backwards.
void CZuSoundManager::Release(size_t i) {
    SoundInstance* inst = inUse[i];
    if (inst->spec) {
        CZuSoundGroup* group = inst->spec->group;
        // An instance displaced by Play has already been counted out of its group, hence the flag
        // test.
        if (group && group->playing && !(inst->flags & kInstUncounted)) --group->playing;
    }
    // Runs before the spec and the serial change, so the function still sees the instance as it
    // played.
    if (inst->endFunction) inst->endFunction(inst);
    ++inst->serial;
    inst->flags = static_cast<uint16_t>((inst->flags & ~(kInstFinished | kInstUncounted)) | kInstFree);
    inst->spec = nullptr;
    inst->endFunction = nullptr;
    inUse[i] = inUse[inUseCount - 1];
    inUse[inUseCount - 1] = inst;
    --inUseCount;
}

int32_t CZuSoundManager::TakeChannel(uint16_t format) {
    // The format indexes both kGens and states, so it is checked before either is touched.
    if (!Enabled() || format > kSoundAdpcm) return -1;
    const int32_t c = api::k7qSoundGetFreeChannel();
    if (c < 0 || c >= maxChannels) return -1;
    static constexpr K7qSoundCallback kGens[3] = {&SoundGenPcm8, &SoundGenPcm16, &SoundGenAdpcm};
    SoundGenState& st = states[format][uint32_t(c)];
    api::k7qSoundChannelRegister(c, K7Q_SOUND_GENERATE_AUDIO, kGens[format], &st);
    // A stereo output takes the stereo one, which carries the pan; it joins the mono one.
    api::k7qSoundChannelRegister(c, K7Q_SOUND_GENERATE_STEREO_AUDIO, &SoundGenStereo, &st);
    // Wipes what the channel's previous sound left behind. The generator, the pan pointer and
    // later dataBytes must be set after this line or they would be lost.
    st = SoundGenState{};
    st.mono = kGens[format];
    if (c < kPannedChannels) st.pan = &channelPan[c];
    return c;
}

// Volumes and pitches are fixed point with 4096 as one. An instance at 4096 in a group at 2048
// under a master of 4096 gives v = 2048, which reaches the mixer as 128 on its scale of 0 to 256.
void CZuSoundManager::ApplyChannel(SoundInstance* inst) {
    const CZuSoundGroup* g = GroupOf(this, inst);
    const int32_t v = (inst->volume * ((g->volume * masterVolume) >> 12)) >> 12;
    const int32_t p = (inst->pitch * ((g->pitch * masterPitch) >> 12)) >> 12;
    api::k7qSoundChannelSetInt(inst->channel, K7Q_SOUND_CHANNEL_VOLUME,
                               (v & ~15) > kSoundOne ? 256 : (v < 0 ? 0 : v >> 4));
    // Needs 64 bits: a pitch of 8192 on 384000 Hz data multiplies to over 3 billion before the
    // shift. A pitch of 2048 on 44100 Hz data gives 22050.
    const int64_t rate = (static_cast<int64_t>(p) * inst->spec->data->sampleRate) >> 12;
    api::k7qSoundChannelSetInt(inst->channel, K7Q_SOUND_CHANNEL_RATE, static_cast<int32_t>(rate < 0 ? 0 : rate));
    if (inst->channel >= 0 && inst->channel < kPannedChannels) {
        const int32_t pan = inst->pan + g->pan;
        // The generator reads this slot through the pointer TakeChannel gave it, so a pan change
        // needs no call to the mixer.
        channelPan[inst->channel].store(pan < -kSoundOne ? -kSoundOne : pan > kSoundOne ? kSoundOne : pan,
                                        std::memory_order_relaxed);
    }
}

// Shifting by 64 or more is undefined, so a channel outside the mask yields no bit and is not
// waited for.
uint64_t CZuSoundManager::ChannelBit(int32_t channel) {
    return channel >= 0 && channel < 64 ? uint64_t{1} << channel : 0;
}

// The mixer still reads a stopped channel's data while it fades out: wait until it let go,
// bounded for an output that stopped mixing.
void CZuSoundManager::WaitForFades(uint64_t channels) {
    constexpr int kMaxWaits = 200;  // yields of 1 ms
    for (int wait = 0; channels; ++wait) {
        for (int32_t c = 0; c < 64; ++c)
            if ((channels & ChannelBit(c)) && api::k7qSoundChannelGetInt(c, K7Q_SOUND_CHANNEL_IN_USE) != 1)
                channels &= ~ChannelBit(c);
        // Gives up after 200 yields even when some channels still report being in use.
        if (!channels || wait == kMaxWaits) return;
        api::k7qDeviceYield(1);
    }
}

// Only stops the channel and marks the instance; Update releases it later. A free instance is
// refused because its channel number dates from its last use and may now belong to another sound.
void CZuSoundManager::Stop(SoundInstance* inst) {
    if (!inst || (inst->flags & kInstFree)) return;
    if (Enabled()) api::k7qSoundChannelStop(inst->channel);
    inst->flags |= kInstFinished;
}

void CZuSoundManager::StopUsers(const CZuSoundSpec* spec, const CZuSoundData* data, const CZuSoundGroup* group) {
    uint64_t stopped = 0;
    // Walks backwards because Release moves the last taken entry into slot i, and that entry has
    // been examined already. It releases at once instead of marking, since the caller is about to
    // destroy the object the instance refers to.
    for (size_t i = inUseCount; i-- > 0;) {
        const CZuSoundSpec* s = inUse[i]->spec;
        if (!s || !((spec && s == spec) || (data && s->data == data) || (group && s->group == group))) continue;
        if (Enabled()) {
            api::k7qSoundChannelStop(inUse[i]->channel);
            stopped |= ChannelBit(inUse[i]->channel);
        }
        Release(i);
    }
    WaitForFades(stopped);
}

// Finished instances are released first, so no settings are sent to channels they no longer own.
void CZuSoundManager::Update() {
    if (!Enabled()) return;
    ++updateCounter;
    for (size_t i = 0; i < inUseCount;) {
        SoundInstance* inst = inUse[i];
        if (inst->spec && (inst->flags & kInstFinished)) {
            Release(i);
            // Slot i now holds a different instance, so the index must not advance.
            continue;
        }
        if (inst->spec) ++inst->age;
        ++i;
    }
    for (size_t i = 0; i < inUseCount; ++i) {
        SoundInstance* inst = inUse[i];
        if (!inst->spec) continue;
        // Bit 0 on a group or on the manager marks changed settings and reaches all the instances
        // concerned; kInstChanged reaches just one.
        if ((inst->flags & kInstChanged) || (GroupOf(this, inst)->flags & 1) || (flags & 1)) {
            ApplyChannel(inst);
            inst->flags = static_cast<uint16_t>(inst->flags & ~kInstChanged);
        }
    }
    // Cleared in a pass of its own because instances share groups: clearing during the pass above
    // would update only the first instance of each group. A group with nothing playing keeps its
    // bit.
    for (size_t i = 0; i < inUseCount; ++i)
        if (inUse[i]->spec) GroupOf(this, inUse[i])->flags &= static_cast<uint16_t>(~1u);
    flags = static_cast<uint16_t>(flags & ~1u);
}

// Takes an instance and a channel, applies the group's limit, then fills the instance in and
// starts the channel. It answers null when any of the first three steps fails.
SoundInstance* CZuSoundSpec::Play(const SoundParams* params) {
    CZuSoundManager* m = g_soundManager;
    if (!m || !data || !data->buffer) return nullptr;
    // The ADPCM generator reads the block layout that only the ADPCM class carries.
    if (data->format == kSoundAdpcm && !dynamic_cast<const CZuSoundDataADPCM*>(data)) return nullptr;
    SoundInstance* inst = m->TakeInstance();
    if (!inst) return nullptr;
    const int32_t c = m->TakeChannel(data->format);
    if (c < 0) {
        // The instance just taken is the last one in the list. Its spec is still null, so this
        // release leaves the group counts alone.
        m->Release(m->inUseCount - 1);
        return nullptr;
    }
    if (!params) params = &m->defaults;
    // A maxPlaying of zero means no limit. At the limit, bit 1 of the group's flags lets the new
    // sound displace the oldest; without it the new sound is refused.
    if (group && group->maxPlaying && group->playing >= group->maxPlaying) {
        // The oldest instance the group still counts, one that has ended but awaits its
        // release included.
        SoundInstance* oldest = nullptr;
        if (group->flags & 2)
            for (size_t i = 0; i < m->inUseCount; ++i) {
                SoundInstance* o = m->inUse[i];
                if (o != inst && o->spec && o->spec->group == group && !(o->flags & kInstUncounted) &&
                    (!oldest || o->age > oldest->age))
                    oldest = o;
            }
        if (!oldest) {
            m->Release(m->inUseCount - 1);
            return nullptr;
        }
        // An ended one has let its channel go, which may be the one just taken.
        if (!(oldest->flags & kInstFinished)) m->Stop(oldest);
        // Counted out now, so that its release does not count it out again.
        oldest->flags |= kInstUncounted;
        --group->playing;
    }
    if (group) ++group->playing;
    inst->spec = this;
    inst->age = 0;
    // The draws run in this order, volume, pan, pitch, so the same random sequence gives the same
    // variations.
    const int32_t dv = Draw(volumeMin, volumeMax), dp = Draw(panMin, panMax), dq = Draw(pitchMin, pitchMax);
    inst->volume = static_cast<int16_t>((params->volume * dv) >> 12);
    const int32_t pan = dp + params->pan;
    // Limited here to fit the field, and again in ApplyChannel once the group's pan is added.
    inst->pan = static_cast<int16_t>(pan < -kSoundOne ? -kSoundOne : pan > kSoundOne ? kSoundOne : pan);
    inst->pitch = static_cast<int16_t>((params->pitch * dq) >> 12);
    inst->channel = static_cast<int16_t>(c);
    inst->endFunction = nullptr;
    inst->flags = static_cast<uint16_t>(inst->flags & ~(kInstFinished | kInstChanged));
    api::k7qSoundChannelRegister(c, K7Q_SOUND_END_OF_SAMPLE, &OnEnd, inst);
    m->ApplyChannel(inst);
    // The position setting carries the address of the data object, not an offset, so that the
    // generator can get at the block layout.
    if (data->format == kSoundAdpcm)
        api::k7qSoundChannelSetInt64(c, K7Q_SOUND_CHANNEL_POSITION,
                                     static_cast<int64_t>(reinterpret_cast<intptr_t>(data)));
    // 8-bit data may end on an odd byte: counted in 16-bit units, rounded up, with the
    // exact length for the generator.
    const bool eight = data->format == kSoundPcm8;
    if (eight) m->states[data->format][uint32_t(c)].dataBytes = data->bufferSize;
    // Five bytes of 8-bit data are passed as three 16-bit units, with dataBytes telling the
    // generator to end at five.
    api::k7qSoundChannelPlay(c, reinterpret_cast<const int16_t*>(data->buffer),
                             eight ? (data->bufferSize + 1) / 2 : data->bufferSize / 2, (flags & 1) ? -1 : 1, 0);
    return inst;
}

// The channel mask is gathered first, because Update releases the instances. The wait must come
// before the delete, since the generators work on states and pans inside the manager.
void ZuSoundStop() {
    CZuSoundManager* m = g_soundManager;
    if (!m) return;
    uint64_t stopped = 0;
    for (size_t i = 0; i < m->inUseCount; ++i) {
        if (!(m->inUse[i]->flags & kInstFree) && m->Enabled()) stopped |= CZuSoundManager::ChannelBit(m->inUse[i]->channel);
        m->Stop(m->inUse[i]);
    }
    m->Update();
    m->WaitForFades(stopped);
    g_soundManager = nullptr;
    delete m;
}

}  // namespace zu
