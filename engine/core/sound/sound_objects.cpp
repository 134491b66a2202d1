// The sound resources: their group-binary forms, a sound spec's references resolved by name,
// and the class factory's entries for them.
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/sound/sound.h"

namespace zu {

namespace {

// Writes the object's name hash; reading answers the stored one.
uint32_t SerialiseReference(CZuResource* object) {
    CZuManaged* p = object;
    ZuSerialiseManagedHash(&p);
    // After a read, the pointer variable holds the hash itself and not an address, so it must
    // never be dereferenced.
    return ZuSerialiseIsReading() ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) : 0;
}

template <typename T>
T* ResolveReference(uint32_t hash, const char* className) {
    // The hash travels in the pointer's bits until the resource manager replaces it. The cast then
    // turns an object of an unrelated class into null.
    CZuResource* r = reinterpret_cast<CZuResource*>(static_cast<uintptr_t>(hash));
    ZuResManagerResolveHash(&r, className, 0);
    return dynamic_cast<T*>(r);
}

}  // namespace

// The old buffer goes first, so a failure leaves the object empty, not with its former contents.
// Zero bytes succeeds with a null buffer.
bool CZuSoundData::SetBufferSize(uint32_t bytes) {
    zu::free(buffer);
    buffer = nullptr;
    bufferSize = sampleCount = 0;
    if (bytes > kSoundMaxBytes) return false;
    if (bytes) {
        buffer = static_cast<uint8_t*>(zu::malloc(bytes));
        if (!buffer) return false;
        std::memset(buffer, 0, bytes);
    }
    bufferSize = bytes;
    // The format must be set beforehand: 1000 bytes count as 1000 samples in PCM8, 500 in PCM16
    // and 2000 in ADPCM.
    sampleCount = format == kSoundPcm8 ? bytes : format == kSoundPcm16 ? bytes / 2 : bytes * 2;
    return true;
}

CZuSoundData::~CZuSoundData() {
    // Must precede the free, because a playing channel reads this buffer; StopUsers also waits for
    // the fade.
    if (g_soundManager) g_soundManager->StopUsers(nullptr, this, nullptr);
    zu::free(buffer);
}

void CZuSoundData::Serialise() {
    CZuResource::Serialise();
    const bool reading = ZuSerialiseIsReading();
    uint32_t size = bufferSize;
    ZuSerialiseUInt32(&size);
    // The size comes first so that the buffer exists before its bytes are read. A buffer of the
    // right size is reused.
    if (reading && (ZuSerialiseFailed() || ((!buffer || size != bufferSize) && !SetBufferSize(size)))) {
        ZuSerialiseSetFailed();
        return;
    }
    // Replaces the count SetBufferSize worked out, which used the format held before this read.
    ZuSerialiseUInt32(&sampleCount);
    if (bufferSize) ZuSerialiseChar(reinterpret_cast<char*>(buffer), bufferSize);
    ZuSerialiseUInt32(&sampleRate);
    ZuSerialiseUInt16(&format);
}

void CZuSoundDataADPCM::Serialise() {
    CZuSoundData::Serialise();
    ZuSerialiseUInt32(&samplesPerBlock);
    ZuSerialiseUInt32(&blockSize);
}

CZuSoundGroup::~CZuSoundGroup() {
    // Instances reach the group through their spec at each Update, so they must be released before
    // it goes.
    if (g_soundManager) g_soundManager->StopUsers(nullptr, nullptr, this);
}

void CZuSoundGroup::Serialise() {
    CZuResource::Serialise();
    ZuSerialiseInt16(&volume);
    ZuSerialiseInt16(&pan);
    ZuSerialiseInt16(&pitch);
    ZuSerialiseUInt16(&maxPlaying);
    ZuSerialiseUInt16(&flags);
}

CZuSoundSpec::~CZuSoundSpec() {
    if (g_soundManager) g_soundManager->StopUsers(this, nullptr, nullptr);
}

void CZuSoundSpec::Serialise() {
    CZuResource::Serialise();
    ZuSerialiseUInt16(&flags);
    ZuSerialiseInt16(&volumeMin);
    ZuSerialiseInt16(&volumeMax);
    ZuSerialiseInt16(&panMin);
    ZuSerialiseInt16(&panMax);
    ZuSerialiseInt16(&pitchMin);
    ZuSerialiseInt16(&pitchMax);
    const uint32_t dataHash = SerialiseReference(data);
    const uint32_t groupHash = SerialiseReference(group);
    // Writing ends here with the pointers untouched. Reading keeps the hashes and clears the
    // pointers until Resolve runs, so the referenced objects may be loaded later.
    if (!ZuSerialiseIsReading()) return;
    dataHash_ = dataHash;
    groupHash_ = groupHash;
    data = nullptr;
    group = nullptr;
}

void CZuSoundSpec::Resolve() {
    // A zero hash means no reference was stored and leaves the pointer as it is.
    if (dataHash_) data = ResolveReference<CZuSoundData>(dataHash_, "CZuSoundData");
    if (groupHash_) group = ResolveReference<CZuSoundGroup>(groupHash_, "CZuSoundGroup");
}

namespace {

template <typename T>
void Register(const char* className) {
    // A restart finds the classes known already.
    if (!ZuClassFactoryGetSize(ZuStringHash(className))) ZuClassFactoryAddType<T>(className);
}

}  // namespace

void ZuSoundStart() {
    Register<CZuSoundData>("CZuSoundData");
    Register<CZuSoundDataADPCM>("CZuSoundDataADPCM");
    Register<CZuSoundGroup>("CZuSoundGroup");
    Register<CZuSoundSpec>("CZuSoundSpec");
    // A second start keeps the existing manager and its playing sounds.
    if (!g_soundManager) g_soundManager = new CZuSoundManager;
}

}  // namespace zu
